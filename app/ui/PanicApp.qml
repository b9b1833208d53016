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
    // Offers new builds on the home screen; none in tests that do not need it.
    property AppUpdate appUpdate: null
    // The self-checks; none in tests that do not need them.
    property HealthMonitor health: null
    // "Test this computer"; none in tests that do not need it.
    property SelfTest selfTest: null

    Material.theme: Material.Dark
    Material.primary: "#1565C0"
    Material.accent: "#64B5F6"
    Material.background: "#111316"
    Material.foreground: "white"

    // Lives with the root: a join made at set-up is watched on the home screen that follows.
    JoinWatch {
        id: joinWatch
        objectName: "joinWatch"
        mesh: app.mesh
    }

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
                navigator: navigator,
                joinWatch: joinWatch
            };
            if (app.settings.isConfigured) {
                services.appUpdate = app.appUpdate;
                services.health = app.health;
                services.selfTest = app.selfTest;
            } else
                services.firstRun = true;
            setSource(screen, services);
        }
    }

    // A popup of its own, above all others: while a modal dialog is open the overlay lets
    // input reach only the popups stacked above it, so a plain item there would show the alarm
    // with its buttons dead.
    Popup {
        id: alarmPopup
        objectName: "alarmPopup"
        parent: Overlay.overlay
        x: 0
        y: 0
        width: parent ? parent.width : 0
        height: parent ? parent.height : 0
        z: 1000000
        padding: 0
        modal: false
        // Keys go to the alarm view while it shows, never to the screen hidden beneath.
        focus: true
        closePolicy: Popup.NoAutoClose
        background: null
        enter: Transition {}
        exit: Transition {}
        visible: alarmLayer.view.mode !== AlarmView.Hidden

        // Sized while the popup is still closed, so a view is laid out for the window at once.
        AlarmLayer {
            id: alarmLayer
            objectName: "alarmLayer"
            width: alarmPopup.width
            height: alarmPopup.height
            mesh: app.mesh
        }
    }

    SelfTestView {
        id: selfTestView
        test: app.selfTest
        strings: Tr.of
    }

    // The self-test's take-over, below the alarm layer: a real alarm during a test ends the
    // test and shows above it at once.
    Popup {
        objectName: "selfTestPopup"
        parent: Overlay.overlay
        x: 0
        y: 0
        width: parent ? parent.width : 0
        height: parent ? parent.height : 0
        z: 999999
        padding: 0
        modal: true
        closePolicy: Popup.NoAutoClose
        background: null
        enter: Transition {}
        exit: Transition {}
        visible: selfTestView.showing && alarmLayer.view.mode === AlarmView.Hidden

        SelfTestTakeover {
            anchors.fill: parent
            place: app.settings.location
            banner: selfTestView.banner
        }
    }
}
