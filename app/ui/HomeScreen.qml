import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velmora

// The configured device's main screen: who an alarm would reach, and the button that raises it.
Page {
    id: screen

    required property Settings settings
    required property MeshService mesh
    required property SoundPreview preview
    required property StackView navigator
    // The self-update, when this build has one; the chip stays hidden without it.
    property AppUpdate appUpdate: null
    // Whether a facility just joined has been heard from; none in tests that do not need it.
    property JoinWatch joinWatch: null
    property HealthMonitor health: null
    property SelfTest selfTest: null

    readonly property bool wide: body.width > 760

    background: Rectangle { color: "#111316" }

    HomeView {
        id: view
        mesh: screen.mesh
        settings: screen.settings
        strings: Tr.of
    }

    header: ToolBar {
        Material.background: "#1B1E23"
        // Flat: its shadow is drawn in two offscreen passes, the dearest part of the first frame.
        Material.elevation: 0
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 16
            ColumnLayout {
                spacing: 0
                Label {
                    text: Tr.of.appTitle
                    font.pixelSize: 20
                    font.weight: Font.DemiBold
                }
                Label {
                    objectName: "deviceLine"
                    Layout.fillWidth: true
                    text: view.deviceLine
                    font.pixelSize: 12
                    color: Qt.rgba(1, 1, 1, 0.7)
                    elide: Text.ElideRight
                }
                Layout.fillWidth: true
            }
            UpdateChip {
                objectName: "updateChip"
                appUpdate: screen.appUpdate
            }
            IconButton {
                objectName: "historyAction"
                text: "history"
                name: Tr.of.historyTitle
                onClicked: screen.navigator.push(Qt.resolvedUrl("HistoryScreen.qml"), {
                    history: view.history, navigator: screen.navigator })
            }
            IconButton {
                objectName: "settingsAction"
                Layout.rightMargin: 4
                text: "settings"
                name: Tr.of.settingsTitle
                onClicked: screen.navigator.push(Qt.resolvedUrl("SettingsScreen.qml"), {
                    settings: screen.settings, mesh: screen.mesh, preview: screen.preview,
                    navigator: screen.navigator, firstRun: false, joinWatch: screen.joinWatch,
                    selfTest: screen.selfTest })
            }
        }
    }

    Item {
        id: body
        anchors.fill: parent
        anchors.margins: 16

        GridLayout {
            anchors.fill: parent
            flow: screen.wide ? GridLayout.LeftToRight : GridLayout.TopToBottom
            columnSpacing: 24
            rowSpacing: 16

            ColumnLayout {
                objectName: "statusColumn"
                Layout.fillHeight: true
                Layout.preferredWidth: screen.wide ? (body.width - 24) * 5 / 9 : body.width
                spacing: 12

                StatusBanner {
                    objectName: "banner"
                    Layout.fillWidth: true
                    color: view.bannerColor
                    icon: view.bannerIcon
                    text: view.bannerText
                }
                HealthLine {
                    objectName: "healthLine"
                    Layout.fillWidth: true
                    health: screen.health
                    selfTest: screen.selfTest
                    navigator: screen.navigator
                }
                WarningBox {
                    objectName: "clockWarning"
                    Layout.fillWidth: true
                    visible: view.clockWarning
                    icon: "schedule"
                    text: Tr.of.clockWarning
                }
                WarningBox {
                    objectName: "joinUnheard"
                    Layout.fillWidth: true
                    visible: screen.joinWatch !== null && screen.joinWatch.unheard
                    icon: "hearing_disabled"
                    text: Tr.of.joinUnheard
                }
                DeviceList {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    rows: view.rows
                    waitingText: Tr.of.waiting
                }
            }

            Item {
                Layout.fillHeight: screen.wide
                Layout.preferredWidth: screen.wide ? (body.width - 24) * 4 / 9 : body.width
                Layout.preferredHeight: button.size
                Layout.alignment: Qt.AlignHCenter
                HoldButton {
                    id: button
                    objectName: "alarmButton"
                    anchors.centerIn: parent
                    label: view.buttonLabel
                    sublabel: Tr.of.hold1s
                    color: view.buttonColor
                    holdFor: 1000
                    size: screen.wide ? 300 : 230
                    onFired: view.raiseAlarm()
                }
            }
        }
    }
}
