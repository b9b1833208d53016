import QtQuick
import QtQuick.Layouts

// A dark orange box with a white icon and text: something that keeps alarms from arriving.
Rectangle {
    id: box

    property string icon
    property string text

    implicitHeight: row.implicitHeight + 24
    radius: 12
    // White on it reads at 5.8:1; on the brighter #E65100 it read at 3.8:1.
    color: "#B33F00"
    Accessible.role: Accessible.StaticText
    Accessible.name: text

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 12
        spacing: 12
        Text {
            text: box.icon
            font.family: "Material Icons"
            font.pixelSize: 28
            color: "white"
            Accessible.ignored: true
        }
        Text {
            Layout.fillWidth: true
            text: box.text
            color: "white"
            font.pixelSize: 15
            wrapMode: Text.Wrap
        }
    }
}
