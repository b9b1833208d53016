import QtQuick
import QtQuick.Controls
import Velmora

// Above every screen and dialog: empty and transparent to input until an alarm is active.
Item {
    id: layer
    required property MeshService mesh
    readonly property alias view: alarms

    AlarmView {
        id: alarms
        mesh: layer.mesh
        strings: Tr.of
    }

    // Nothing beneath an alarm view takes a click or a wheel turn.
    MouseArea {
        anchors.fill: parent
        enabled: shown.status === Loader.Ready
        hoverEnabled: enabled
        onWheel: wheel => wheel.accepted = true
    }

    // Loaded again only when the kind of view changes, not on every notification.
    readonly property int mode: alarms.mode
    onModeChanged: show()
    Component.onCompleted: show()

    function show() {
        if (mode === AlarmView.Hidden)
            shown.source = "";
        else
            shown.setSource(mode === AlarmView.Incoming ? "IncomingAlarm.qml" : "SentAlarm.qml",
                            { view: alarms });
    }

    Loader {
        id: shown
        objectName: "alarmView"
        anchors.fill: parent
    }

    // For 10 s after a clear ended the alarm, on every device: who cleared it, and when. A
    // popup of its own at the top of the window, so it shows while the layer is closed and
    // leaves the rest of the window, the alarm button included, to work as usual.
    Popup {
        id: clearedNotice
        objectName: "clearedNotice"
        parent: Overlay.overlay
        x: parent ? (parent.width - width) / 2 : 0
        y: 16
        width: parent ? Math.min(parent.width - 32, implicitWidth) : 0
        z: 999999
        modal: false
        focus: false
        closePolicy: Popup.NoAutoClose
        topPadding: 12
        bottomPadding: 12
        leftPadding: 24
        rightPadding: 24
        enter: Transition {}
        exit: Transition {}
        visible: alarms.mode === AlarmView.Hidden && alarms.clearedLine !== ""
        background: Rectangle {
            color: "#1B5E20"
            radius: 8
            border.color: "white"
            border.width: 1
        }
        contentItem: Label {
            objectName: "clearedLine"
            text: alarms.clearedLine
            color: "white"
            font.pixelSize: 22
            font.bold: true
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
        }
    }
}
