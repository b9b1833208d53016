import QtQuick

// Yellow on black: this alarm is a test.
Rectangle {
    property alias text: label.text
    color: "black"
    implicitHeight: label.implicitHeight + 16
    Text {
        id: label
        objectName: "drillBanner"
        anchors.centerIn: parent
        color: "#FFEB3B"
        font.pixelSize: 22
        font.weight: Font.Black
    }
}
