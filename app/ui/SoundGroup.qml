import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Velmora

// One mood of the sound picker: its name, what it is for, and its sounds.
Column {
    id: group

    // {label, blurb, sounds: [{id, name, chosen, playing}]}
    property var mood
    property SoundPickerView picker

    spacing: 2

    Label {
        width: group.width
        text: group.mood.label
        font.pixelSize: 18
        font.weight: Font.Medium
    }
    Label {
        width: group.width
        bottomPadding: 6
        text: group.mood.blurb
        color: Qt.rgba(1, 1, 1, 0.6)
        wrapMode: Text.Wrap
    }
    Repeater {
        model: group.mood.sounds
        delegate: TileDelegate {
            id: row
            required property var modelData
            // Made by the repeater inside this group, so the group is its parent.
            readonly property SoundPickerView picker: parent ? (parent as SoundGroup).picker : null
            objectName: "soundRow_" + modelData.id
            width: parent ? parent.width : 0
            onClicked: picker.choose(modelData.id)
            Accessible.role: Accessible.RadioButton
            Accessible.name: modelData.name
            Accessible.checkable: true
            Accessible.checked: modelData.chosen
            contentItem: Row {
                spacing: 16
                Text {
                    objectName: "soundMark_" + row.modelData.id
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.modelData.chosen ? "radio_button_checked" : "radio_button_unchecked"
                    font.family: "Material Icons"
                    font.pixelSize: 24
                    color: row.modelData.chosen ? "#4FC3F7" : Qt.rgba(1, 1, 1, 0.7)
                    Accessible.ignored: true
                }
                Label {
                    anchors.verticalCenter: parent.verticalCenter
                    width: row.availableWidth - 24 - 48 - 32
                    text: row.modelData.name
                    font.pixelSize: 16
                    elide: Text.ElideRight
                }
                IconButton {
                    objectName: "soundToggle_" + row.modelData.id
                    width: 48
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.modelData.playing ? "stop_circle" : "play_circle_outline"
                    name: row.modelData.playing ? Tr.of.stopSound(row.modelData.name)
                                                : Tr.of.playSound(row.modelData.name)
                    font.pixelSize: 32
                    onClicked: row.picker.toggle(row.modelData.id)
                }
            }
        }
    }
}
