import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velmora

// Which built-in sound an incoming alarm plays here, grouped by mood, each one to hear first.
Page {
    id: screen

    required property Settings settings
    required property SoundPreview preview
    required property StackView navigator

    background: Rectangle { color: "#111316" }

    SoundPickerView {
        id: view
        settings: screen.settings
        preview: screen.preview
        strings: Tr.of
    }

    header: ToolBar {
        Material.background: "#1B1E23"
        RowLayout {
            anchors.fill: parent
            IconButton {
                objectName: "soundPickerBack"
                text: "arrow_back"
                name: Tr.of.back
                onClicked: screen.navigator.pop()
            }
            Label {
                objectName: "screenTitle"
                Layout.fillWidth: true
                text: Tr.of.alarmSound
                font.pixelSize: 20
                font.weight: Font.DemiBold
                elide: Text.ElideRight
            }
        }
    }

    FocusFollow { flickable: soundScroller }

    Flickable {
        id: soundScroller
        objectName: "soundScroller"
        anchors.fill: parent
        contentHeight: groups.implicitHeight + 32
        clip: true
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: groups
            x: 16
            y: 16
            width: parent.width - 32
            spacing: 20

            SoundGroup {
                Layout.fillWidth: true
                mood: view.groups[0]
                picker: view
            }
            SoundGroup {
                Layout.fillWidth: true
                mood: view.groups[1]
                picker: view
            }
            SoundGroup {
                Layout.fillWidth: true
                mood: view.groups[2]
                picker: view
            }
        }
    }
}
