import QtQuick
import Velmora

// Press and hold for `holdFor` ms to fire once; a ring fills while held and runs back on an
// early release. Pointer only: it never takes focus, so no key can fire it.
Item {
    id: button

    property string label
    property string sublabel
    property color color: "#1565C0"
    property int holdFor: 1000
    property real size: 300
    readonly property alias progress: hold
    signal fired()

    width: size
    height: size
    activeFocusOnTab: false

    HoldProgress {
        id: hold
        holdFor: button.holdFor
        onFired: button.fired()
    }

    FrameAnimation {
        running: hold.moving
        onTriggered: hold.advance()
    }

    readonly property real ringWidth: 0.06 * size
    readonly property real discDiameter: 0.84 * size

    Canvas {
        id: ring
        objectName: "ring"
        anchors.fill: parent
        readonly property real lineWidth: button.ringWidth
        readonly property real value: hold.value
        onValueChanged: requestPaint()
        onWidthChanged: requestPaint()
        onPaint: {
            const ctx = getContext("2d");
            ctx.reset();
            const r = (width - lineWidth) / 2;
            ctx.lineWidth = lineWidth;
            ctx.strokeStyle = Qt.rgba(1, 1, 1, 0.24);
            ctx.beginPath();
            ctx.arc(width / 2, height / 2, r, 0, 2 * Math.PI);
            ctx.stroke();
            if (value > 0) {
                ctx.strokeStyle = "white";
                ctx.beginPath();
                ctx.arc(width / 2, height / 2, r, -Math.PI / 2, -Math.PI / 2 + 2 * Math.PI * value);
                ctx.stroke();
            }
        }
    }

    // The disc and its glow; drawn larger than the square so the glow is not cut off.
    Canvas {
        id: disc
        objectName: "disc"
        readonly property real diameter: button.discDiameter
        readonly property real value: hold.value
        readonly property real glow: 30 + 30 * value
        readonly property color fill: Qt.rgba(button.color.r + (1 - button.color.r) * 0.25 * value,
                                               button.color.g + (1 - button.color.g) * 0.25 * value,
                                               button.color.b + (1 - button.color.b) * 0.25 * value, 1)
        anchors.centerIn: parent
        width: diameter + 2 * 60
        height: width
        onValueChanged: requestPaint()
        onFillChanged: requestPaint()
        onWidthChanged: requestPaint()
        onPaint: {
            const ctx = getContext("2d");
            ctx.reset();
            ctx.shadowColor = Qt.rgba(button.color.r, button.color.g, button.color.b, 0.6);
            ctx.shadowBlur = glow;
            ctx.fillStyle = fill;
            ctx.beginPath();
            ctx.arc(width / 2, height / 2, diameter / 2, 0, 2 * Math.PI);
            ctx.fill();
        }
    }

    // Caption and subcaption, scaled together to fit the disc's inner square.
    Column {
        id: caption
        readonly property real room: button.discDiameter - 2 * 0.1 * button.size
        anchors.centerIn: parent
        scale: Math.min(room / Math.max(1, implicitWidth), room / Math.max(1, implicitHeight))

        Text {
            objectName: "label"
            anchors.horizontalCenter: parent.horizontalCenter
            text: button.label
            color: "white"
            font.pixelSize: 34
            font.weight: 900
            font.letterSpacing: 1.5
            horizontalAlignment: Text.AlignHCenter
        }
        Text {
            objectName: "sublabel"
            anchors.horizontalCenter: parent.horizontalCenter
            text: button.sublabel
            color: Qt.rgba(1, 1, 1, 0.7)
            font.pixelSize: 16
            horizontalAlignment: Text.AlignHCenter
        }
    }

    // The whole square takes the press, corners included.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        onPressed: hold.press()
        onReleased: hold.release()
        onCanceled: hold.release()
    }
}
