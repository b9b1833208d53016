import QtQuick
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
}
