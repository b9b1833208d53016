import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The devices an alarm would reach: rows of {icon, iconColor, title, subtitle}.
Item {
    id: list
    property var rows: []
    property string waitingText

    Label {
        objectName: "waiting"
        anchors.centerIn: parent
        width: parent.width
        visible: list.rows.length === 0
        text: list.waitingText
        color: Qt.rgba(1, 1, 1, 0.6)
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
    }

    ListView {
        objectName: "deviceRows"
        anchors.fill: parent
        clip: true
        visible: list.rows.length > 0
        model: list.rows
        delegate: RowLayout {
            id: row
            required property var modelData
            width: ListView.view.width
            height: 60
            spacing: 16
            Accessible.role: Accessible.ListItem
            Accessible.name: row.modelData.subtitle.length > 0
                             ? row.modelData.title + ", " + row.modelData.subtitle
                             : row.modelData.title

            Text {
                Layout.leftMargin: 12
                text: row.modelData.icon
                font.family: "Material Icons"
                font.pixelSize: 28
                color: row.modelData.iconColor
                Accessible.ignored: true
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label {
                    Layout.fillWidth: true
                    text: row.modelData.title
                    font.pixelSize: 16
                    elide: Text.ElideRight
                }
                Label {
                    Layout.fillWidth: true
                    text: row.modelData.subtitle
                    visible: text.length > 0
                    font.pixelSize: 13
                    color: Qt.rgba(1, 1, 1, 0.7)
                    elide: Text.ElideRight
                }
            }
        }
    }
}
