import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Velmora

// The root: texts for the current language, the home of the app (set-up until configured),
// screens pushed above it, and the alarm layer above everything, dialogs included.
Item {
    id: app

    required property Settings settings
    required property MeshService mesh
    required property SoundPreview preview

    Material.theme: Material.Dark
    Material.primary: "#1565C0"
    Material.accent: "#64B5F6"
    Material.background: "#111316"
    Material.foreground: "white"

    Binding {
        target: Tr
        property: "language"
        value: app.settings.language
    }

    Rectangle {
        anchors.fill: parent
        color: "#111316"
    }

    StackView {
        id: navigator
        objectName: "navigator"
        anchors.fill: parent
        initialItem: home
    }

    // The home of the app, chosen again on every settings change; the screens pushed above it
    // stay where they are.
    Loader {
        id: home
        objectName: "home"
        readonly property url screen: app.settings.isConfigured ? Qt.resolvedUrl("HomeScreen.qml")
                                                                : Qt.resolvedUrl("SettingsScreen.qml")
        onScreenChanged: load()
        Component.onCompleted: load()

        function load() {
            const services = {
                settings: app.settings,
                mesh: app.mesh,
                preview: app.preview,
                navigator: navigator
            };
            if (!app.settings.isConfigured)
                services.firstRun = true;
            setSource(screen, services);
        }
    }

    AlarmLayer {
        id: alarmLayer
        objectName: "alarmLayer"
        parent: Overlay.overlay
        anchors.fill: parent
        z: 1000000
        mesh: app.mesh
    }
}
