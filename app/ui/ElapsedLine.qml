import QtQuick
import QtQuick.Controls
import Velmora

// "since 14:03:07 · 12 s ago", counting up each second while shown.
Label {
    id: line
    property alias start: since.start

    text: since.text
    color: Qt.rgba(1, 1, 1, 0.75)
    font.pixelSize: 18
    horizontalAlignment: Text.AlignHCenter

    SinceLine {
        id: since
        strings: Tr.of
        now: new Date()
    }
    Timer {
        interval: 1000
        repeat: true
        running: true
        onTriggered: since.now = new Date()
    }
}
