import QtQuick
import QtQuick.Templates as T

// The mark of the control that keys act on: a bright ring just outside it, shown only while
// the focus came by keyboard.
Rectangle {
    required property T.Control control
    property bool shown: control.visualFocus

    anchors.fill: parent
    anchors.margins: -3
    visible: shown
    z: 100
    color: "transparent"
    radius: 6
    border.width: 3
    border.color: "#FFD54F"
}
