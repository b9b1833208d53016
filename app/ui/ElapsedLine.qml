import QtQuick
import QtQuick.Controls
import Velmora

// "since 14:03:07 · 12 s ago", counting up each second while shown.
Label {
    id: line
    property alias start: since.start

    text: since.text
    // Dimmer than the place, yet 5:1 or more on the alarm's flashing blue.
    color: Qt.rgba(1, 1, 1, 0.9)
    font.pixelSize: 18
    horizontalAlignment: Text.AlignHCenter
    wrapMode: Text.Wrap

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
