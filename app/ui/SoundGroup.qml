import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velmora

// One mood of the sound picker: its name, what it is for, and its sounds.
ColumnLayout {
    id: group

    // {label, blurb, sounds: [{id, name, chosen, playing}]}
    property var mood
    property SoundPickerView picker

    spacing: 2

    Label {
        text: group.mood.label
        font.pixelSize: 18
        font.weight: Font.Medium
    }
    Label {
        Layout.fillWidth: true
        Layout.bottomMargin: 6
        text: group.mood.blurb
        color: Qt.rgba(1, 1, 1, 0.6)
        wrapMode: Text.Wrap
    }
    Repeater {
        model: group.mood.sounds
        delegate: ItemDelegate {
            id: row
            required property var modelData
            // Made by the repeater inside this group, so the group is its parent.
            readonly property SoundPickerView picker: parent ? (parent as SoundGroup).picker : null
            objectName: "soundRow_" + modelData.id
            Layout.fillWidth: true
            onClicked: picker.choose(modelData.id)
            contentItem: RowLayout {
                spacing: 16
                Text {
                    objectName: "soundMark_" + row.modelData.id
                    text: row.modelData.chosen ? "radio_button_checked" : "radio_button_unchecked"
                    font.family: "Material Icons"
                    font.pixelSize: 24
                    color: row.modelData.chosen ? "#4FC3F7" : Qt.rgba(1, 1, 1, 0.7)
                }
                Label {
                    Layout.fillWidth: true
                    text: row.modelData.name
                    font.pixelSize: 16
                    elide: Text.ElideRight
                }
                ToolButton {
                    objectName: "soundToggle_" + row.modelData.id
                    text: row.modelData.playing ? "stop_circle" : "play_circle_outline"
                    font.family: "Material Icons"
                    font.capitalization: Font.MixedCase
                    font.pixelSize: 32
                    onClicked: row.picker.toggle(row.modelData.id)
                }
            }
        }
    }
}
