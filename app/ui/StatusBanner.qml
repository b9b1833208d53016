import QtQuick
import QtQuick.Layouts

// Whether an alarm raised here would reach anybody.
Rectangle {
    id: banner
    property string icon
    property string text

    implicitHeight: row.implicitHeight + 32
    radius: 12
    Accessible.role: Accessible.StaticText
    Accessible.name: text

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 16
        spacing: 14

        Text {
            text: banner.icon
            font.family: "Material Icons"
            font.pixelSize: 32
            color: "white"
            Accessible.ignored: true
        }
        Text {
            objectName: "bannerText"
            Layout.fillWidth: true
            text: banner.text
            color: "white"
            font.pixelSize: 18
            font.weight: Font.DemiBold
            wrapMode: Text.Wrap
        }
    }
}
