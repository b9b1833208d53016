import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velmora

// The first-run set-up and the settings, one layout: who this device is, its facility, and
// (once set up) the sections for sound, this computer and the network.
Page {
    id: screen

    required property Settings settings
    required property MeshService mesh
    required property SoundPreview preview
    required property StackView navigator
    required property bool firstRun
    // Told when a typed code is taken, so the home screen can say if nobody answers.
    property JoinWatch joinWatch: null
    property SelfTest selfTest: null
    readonly property alias form: form

    background: Rectangle { color: "#111316" }

    SettingsForm {
        id: form
        settings: screen.settings
        mesh: screen.mesh
        preview: screen.preview
        firstRun: screen.firstRun
        strings: Tr.of
        onSaved: messageBar.show(Tr.of.saved)
        onSaveFailed: reason => messageBar.show(reason)
        onSaveFinished: if (portError.length > 0 || targetsError.length > 0) advanced.expanded = true
        onSaveRefused: identity.focusFirstMark()
        onJoinedFacility: if (screen.joinWatch) screen.joinWatch.joined()
    }

    // A control that keys reach scrolls into sight.
    FocusFollow { flickable: scroller }

    header: ToolBar {
        Material.background: "#1B1E23"
        RowLayout {
            anchors.fill: parent
            anchors.rightMargin: 8
            IconButton {
                objectName: "backAction"
                visible: !screen.firstRun
                text: "arrow_back"
                name: Tr.of.back
                onClicked: screen.navigator.pop()
            }
            Label {
                objectName: "screenTitle"
                Layout.fillWidth: true
                Layout.leftMargin: screen.firstRun ? 16 : 0
                text: screen.firstRun ? Tr.of.setupTitle : Tr.of.settingsTitle
                font.pixelSize: 20
                font.weight: Font.DemiBold
                elide: Text.ElideRight
            }
            Text {
                text: "public"
                font.family: "Material Icons"
                font.pixelSize: 22
                color: Qt.rgba(1, 1, 1, 0.7)
                Accessible.ignored: true
            }
            Row {
                objectName: "languageSwitch"
                // A language the administrator decides stays as it is.
                enabled: !form.managed.language
                spacing: 4
                AppButton {
                    objectName: "language_en"
                    text: "EN"
                    Accessible.name: Tr.of.languageEnglish
                    // Not `checked`: the style draws a checked filled button in a paler blue,
                    // where white reads at 3.9:1.
                    readonly property bool chosen: form.languageIndex === 0
                    flat: !chosen
                    highlighted: chosen
                    Accessible.checkable: true
                    Accessible.checked: chosen
                    onClicked: if (!chosen) form.chooseLanguage("en")
                }
                AppButton {
                    objectName: "language_es"
                    text: "ES"
                    Accessible.name: Tr.of.languageSpanish
                    // Not `checked`: the style draws a checked filled button in a paler blue,
                    // where white reads at 3.9:1.
                    readonly property bool chosen: form.languageIndex === 1
                    flat: !chosen
                    highlighted: chosen
                    Accessible.checkable: true
                    Accessible.checked: chosen
                    onClicked: if (!chosen) form.chooseLanguage("es")
                }
            }
        }
    }

    Flickable {
        id: scroller
        objectName: "settingsScroller"
        anchors.fill: parent
        contentHeight: list.implicitHeight + 48
        clip: true
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: list
            width: Math.min(640, scroller.width - 32)
            x: (scroller.width - width) / 2
            y: 24
            spacing: 16

            IdentityBlock {
                id: identity
                Layout.fillWidth: true
                form: form
                showSave: !screen.firstRun && form.hasFacility
            }
            FacilityChoice {
                visible: !form.hasFacility
                Layout.fillWidth: true
                form: form
            }
            AppButton {
                objectName: "startButton"
                visible: screen.firstRun || !form.hasFacility
                Layout.fillWidth: true
                text: Tr.of.startButton
                highlighted: true
                onClicked: form.save()
            }

            ColumnLayout {
                visible: !screen.firstRun
                Layout.fillWidth: true
                spacing: 0

                MenuSeparator { Layout.fillWidth: true }
                SettingsSection {
                    objectName: "facilitySection"
                    visible: form.hasFacility
                    Layout.fillWidth: true
                    icon: "group"
                    title: Tr.of.secFacility
                    summary: form.facilitySummary
                    FacilityCard {
                        Layout.fillWidth: true
                        managed: form.managed.code
                        settings: screen.settings
                        onJoined: if (screen.joinWatch) screen.joinWatch.joined()
                    }
                }
                SettingsSection {
                    objectName: "soundSection"
                    Layout.fillWidth: true
                    icon: "notifications_active"
                    title: Tr.of.secSound
                    summary: form.soundSummary
                    TileDelegate {
                        objectName: "soundTile"
                        readonly property bool managed: form.managed.soundId
                        enabled: !managed
                        Accessible.name: Tr.of.alarmSound + ". " + form.soundTileText
                        Layout.fillWidth: true
                        onClicked: screen.navigator.push(Qt.resolvedUrl("SoundPickerScreen.qml"), {
                            settings: screen.settings, preview: screen.preview,
                            navigator: screen.navigator })
                        contentItem: RowLayout {
                            spacing: 16
                            SectionIcon { icon: "music_note" }
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 2
                                Label { text: Tr.of.alarmSound; font.pixelSize: 16 }
                                Label {
                                    Layout.fillWidth: true
                                    text: form.soundTileText
                                    wrapMode: Text.Wrap
                                    maximumLineCount: 3
                                    color: Qt.rgba(1, 1, 1, 0.6)
                                }
                                Label {
                                    objectName: "soundManaged"
                                    visible: form.managed.soundId
                                    Layout.fillWidth: true
                                    text: Tr.of.managedByAdmin
                                    font.pixelSize: 13
                                    wrapMode: Text.Wrap
                                    color: Qt.rgba(1, 1, 1, 0.75)
                                }
                            }
                            Text {
                                text: "chevron_right"
                                font.family: "Material Icons"
                                font.pixelSize: 24
                                color: Qt.rgba(1, 1, 1, 0.7)
                                Accessible.ignored: true
                            }
                        }
                    }
                    VolumeTile {
                        Layout.fillWidth: true
                        form: form
                    }
                    TileDelegate {
                        objectName: "drillSwitch"
                        Layout.fillWidth: true
                        Accessible.role: Accessible.CheckBox
                        Accessible.name: Tr.of.drillMode
                        Accessible.checkable: true
                        Accessible.checked: form.drill
                        onClicked: form.setDrill(!form.drill)
                        contentItem: RowLayout {
                            spacing: 12
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 2
                                Label { text: Tr.of.drillMode; font.pixelSize: 16 }
                                Label {
                                    Layout.fillWidth: true
                                    text: Tr.of.drillModeSub
                                    wrapMode: Text.Wrap
                                    color: Qt.rgba(1, 1, 1, 0.6)
                                }
                            }
                            Switch {
                                // The row takes the keys; the switch shows the state.
                                focusPolicy: Qt.NoFocus
                                checked: form.drill
                                onToggled: form.setDrill(checked)
                            }
                        }
                    }
                }
                SettingsSection {
                    objectName: "computerSection"
                    Layout.fillWidth: true
                    icon: "desktop_windows"
                    title: Tr.of.secComputer
                    summary: form.computerSummary
                    SwitchDelegate {
                        id: autostartSwitch
                        objectName: "autostartSwitch"
                        Layout.fillWidth: true
                        focusPolicy: Qt.StrongFocus
                        text: form.autostartTitle
                        Accessible.name: form.autostartTitle
                        checked: form.autostart
                        onToggled: form.switchAutostart(checked)
                        Keys.onReturnPressed: toggle(), toggled()
                        Keys.onEnterPressed: toggle(), toggled()
                        FocusRing { control: autostartSwitch; anchors.margins: 0 }
                    }
                    TileDelegate {
                        objectName: "quitTile"
                        Layout.fillWidth: true
                        Accessible.name: Tr.of.quit
                        onClicked: quitConfirm.open()
                        contentItem: RowLayout {
                            spacing: 16
                            Text {
                                text: "exit_to_app"
                                font.family: "Material Icons"
                                font.pixelSize: 24
                                color: "#EF5350"
                                Accessible.ignored: true
                            }
                            Label {
                                Layout.fillWidth: true
                                text: Tr.of.quit
                                wrapMode: Text.Wrap
                                color: "#EF5350"
                            }
                        }
                    }
                }
                SelfTestSection { objectName: "selfTestSection"; Layout.fillWidth: true; selfTest: screen.firstRun ? null : screen.selfTest }
                SettingsSection {
                    id: advanced
                    objectName: "advancedSection"
                    Layout.fillWidth: true
                    icon: "tune"
                    title: Tr.of.advanced
                    summary: form.portSummary
                    OutlinedField {
                        objectName: "portField"
                        Layout.fillWidth: true
                        label: Tr.of.port
                        hint: Tr.of.portHint
                        text: form.portText
                        error: form.portError
                        managedNote: form.managed.port ? Tr.of.managedByAdmin : ""
                        input.onTextEdited: form.portText = input.text
                    }
                    OutlinedField {
                        objectName: "targetsField"
                        Layout.fillWidth: true
                        label: Tr.of.targets
                        hint: Tr.of.targetsHint
                        text: form.targetsText
                        error: form.targetsError
                        managedNote: form.managed.extraTargets
                                     ? Tr.of.managedByAdmin : ""
                        input.onTextEdited: form.targetsText = input.text
                    }
                    AppButton {
                        objectName: "networkSave"
                        Layout.alignment: Qt.AlignRight
                        text: Tr.of.save
                        highlighted: true
                        enabled: form.networkChanged && form.portError.length === 0
                                 && form.targetsError.length === 0
                        onClicked: form.save()
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Label { text: Tr.of.deviceId; font.pixelSize: 16 }
                        TextEdit {
                            objectName: "deviceIdText"
                            text: form.deviceId
                            readOnly: true
                            selectByMouse: true
                            color: Qt.rgba(1, 1, 1, 0.6)
                            selectionColor: "#1565C0"
                            font.family: "monospace"
                        }
                    }
                }
                TileDelegate {
                    objectName: "historyTile"
                    Layout.fillWidth: true
                    Accessible.name: Tr.of.historyTitle + ". " + Tr.of.historySub
                    onClicked: screen.navigator.push(Qt.resolvedUrl("HistoryScreen.qml"), {
                        history: form.history, navigator: screen.navigator })
                    contentItem: RowLayout {
                        spacing: 16
                        SectionIcon { icon: "history" }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            Label {
                                text: Tr.of.historyTitle
                                font.pixelSize: 16
                                font.weight: Font.DemiBold
                            }
                            Label {
                                Layout.fillWidth: true
                                text: Tr.of.historySub
                                wrapMode: Text.Wrap
                                color: Qt.rgba(1, 1, 1, 0.6)
                            }
                        }
                        Text {
                            text: "chevron_right"
                            font.family: "Material Icons"
                            font.pixelSize: 24
                            color: Qt.rgba(1, 1, 1, 0.7)
                            Accessible.ignored: true
                        }
                    }
                }
            }

            RowLayout {
                objectName: "privacyTile"
                Layout.fillWidth: true
                Layout.leftMargin: 16
                spacing: 16
                SectionIcon { icon: "security" }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Label {
                        text: Tr.of.privacyTitle
                        font.pixelSize: 16
                        font.weight: Font.DemiBold
                    }
                    Label {
                        text: Tr.of.privacyPage
                        color: Qt.rgba(1, 1, 1, 0.6)
                    }
                }
            }
        }
    }

    ConfirmDialog {
        id: quitConfirm
        objectName: "quitConfirm"
        title: Tr.of.quitAsk
        body: Tr.of.quitAskBody
        yesText: Tr.of.quitYes
        onAnswered: yes => { if (yes) form.quitApp(); }
    }

    // One message at a time, for 2 seconds.
    Rectangle {
        id: messageBar
        objectName: "messageBar"
        property alias text: message.text
        visible: hideTimer.running
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24
        width: Math.min(560, parent.width - 32)
        height: message.implicitHeight + 28
        radius: 6
        color: "#323232"

        function show(text) {
            message.text = text;
            hideTimer.restart();
        }

        Label {
            id: message
            anchors.fill: parent
            anchors.margins: 14
            wrapMode: Text.Wrap
            color: "white"
        }
        Timer {
            id: hideTimer
            interval: 2000
        }
    }
}
