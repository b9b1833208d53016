import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velmora

// The alarm volume: the slider moves freely and saves once, when the drag ends.
ColumnLayout {
    id: tile

    required property SettingsForm form
    readonly property bool managed: form.managed.volume

    spacing: 4

    Label {
        objectName: "volumeTitle"
        text: tile.form.volumeTitle
        font.pixelSize: 16
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: 12
        Slider {
            id: slider
            objectName: "volumeSlider"
            enabled: !tile.managed
            Layout.fillWidth: true
            from: 0.3
            to: 1.0
            stepSize: 0.1
            snapMode: Slider.SnapAlways
            value: tile.form.volume
            focusPolicy: Qt.StrongFocus
            Accessible.name: tile.form.volumeTitle
            // Arrow keys move it a step at a time: each step is the end of a move.
            onMoved: {
                tile.form.volume = value;
                if (!pressed)
                    tile.form.endVolumeDrag(value);
            }
            onPressedChanged: if (!pressed) tile.form.endVolumeDrag(value)
            ToolTip {
                parent: slider.handle
                visible: slider.pressed
                text: tile.form.volumeLabel
            }
            FocusRing { control: slider }
        }
        AppButton {
            objectName: "volumeTest"
            flat: true
            text: tile.form.previewPlaying ? Tr.of.stop : Tr.of.test
            background: Rectangle {
                radius: 18
                color: "transparent"
                border.color: Qt.rgba(1, 1, 1, 0.5)
            }
            contentItem: Row {
                spacing: 6
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: tile.form.previewPlaying ? "stop" : "play_arrow"
                    font.family: "Material Icons"
                    font.pixelSize: 20
                    color: "#90CAF9"
                    Accessible.ignored: true
                }
                Label {
                    anchors.verticalCenter: parent.verticalCenter
                    text: tile.form.previewPlaying ? Tr.of.stop : Tr.of.test
                    color: "#90CAF9"
                }
            }
            onClicked: tile.form.testOrStop()
        }
    }
    Label {
        Layout.fillWidth: true
        text: Tr.of.volumeSub
        wrapMode: Text.Wrap
        color: Qt.rgba(1, 1, 1, 0.6)
    }
    Label {
        objectName: "volumeManaged"
        visible: tile.managed
        Layout.fillWidth: true
        text: Tr.of.managedByAdmin
        font.pixelSize: 13
        wrapMode: Text.Wrap
        color: Qt.rgba(1, 1, 1, 0.75)
    }
}
