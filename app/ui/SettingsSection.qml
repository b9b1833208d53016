import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A collapsible section: icon, title and a one-line summary; a tap opens or closes it.
ColumnLayout {
    id: section

    property string icon
    property string title
    property string summary
    property bool expanded: false
    default property alias content: body.data

    spacing: 0

    TileDelegate {
        objectName: "sectionHeader"
        Layout.fillWidth: true
        Accessible.role: Accessible.Button
        Accessible.name: section.title + ". " + section.summary
        onClicked: section.expanded = !section.expanded
        contentItem: RowLayout {
            spacing: 16
            SectionIcon { icon: section.icon }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label {
                    Layout.fillWidth: true
                    text: section.title
                    font.weight: Font.DemiBold
                    font.pixelSize: 16
                }
                Label {
                    objectName: "sectionSummary"
                    Layout.fillWidth: true
                    text: section.summary
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: Qt.rgba(1, 1, 1, 0.6)
                }
            }
            Text {
                text: section.expanded ? "expand_less" : "expand_more"
                font.family: "Material Icons"
                font.pixelSize: 24
                color: Qt.rgba(1, 1, 1, 0.7)
                Accessible.ignored: true
            }
        }
    }
    ColumnLayout {
        id: body
        visible: section.expanded
        Layout.fillWidth: true
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        Layout.bottomMargin: 8
        spacing: 8
    }
    MenuSeparator { Layout.fillWidth: true }
}
