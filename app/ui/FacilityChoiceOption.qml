import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// One option of the facility choice: a radio mark, a title and a line under it; the whole row
// takes the tap.
TileDelegate {
    id: option

    property string title
    property string subtitle
    property bool selected: false

    Accessible.role: Accessible.RadioButton
    Accessible.name: title + ". " + subtitle
    Accessible.checkable: true
    Accessible.checked: selected

    contentItem: RowLayout {
        spacing: 12
        RadioButton {
            // The row takes the keys; the mark shows the choice.
            focusPolicy: Qt.NoFocus
            checked: option.selected
            onClicked: option.clicked()
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                Layout.fillWidth: true
                text: option.title
                font.pixelSize: 16
                wrapMode: Text.Wrap
            }
            Label {
                Layout.fillWidth: true
                text: option.subtitle
                color: Qt.rgba(1, 1, 1, 0.6)
                wrapMode: Text.Wrap
            }
        }
    }
}
