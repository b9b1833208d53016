import QtQuick

// A section's icon in a small light-blue circle.
Rectangle {
    property string icon

    implicitWidth: 40
    implicitHeight: 40
    radius: 20
    color: Qt.rgba(0.39, 0.71, 0.96, 0.18)
    Accessible.ignored: true

    Text {
        anchors.centerIn: parent
        text: parent.icon
        font.family: "Material Icons"
        font.pixelSize: 22
        color: "#90CAF9"
    }
}
