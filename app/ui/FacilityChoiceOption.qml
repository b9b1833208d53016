import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// One option of the facility choice: a title and a line under it.
RadioDelegate {
    id: option

    property string title
    property string subtitle

    contentItem: ColumnLayout {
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
