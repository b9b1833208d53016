import QtQuick
import Velmora

// Press and hold for `holdFor` ms to fire once; a ring fills while held and runs back on an
// early release. Held with the pointer, or with Space or Enter once it has the focus: a tap
// of a key is as harmless as a short click, and losing the focus lets go.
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
    implicitWidth: size
    implicitHeight: size
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: label

    function holdsWith(event) {
        return event.key === Qt.Key_Space || event.key === Qt.Key_Return
               || event.key === Qt.Key_Enter;
    }
    Keys.onPressed: event => {
        if (!holdsWith(event))
            return;
        event.accepted = true;
        if (!event.isAutoRepeat)
            hold.press();
    }
    Keys.onReleased: event => {
        if (!holdsWith(event))
            return;
        event.accepted = true;
        if (!event.isAutoRepeat)
            hold.release();
    }
    onActiveFocusChanged: if (!activeFocus) hold.release()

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

    // The glow: rings of the colour fading out over the blur radius, cheap enough to follow
    // the progress on every frame.
    component GlowRing: Rectangle {
        required property real reach // share of the blur radius
        required property real blur
        required property real base
        width: base + 2 * blur * reach
        height: width
        radius: width / 2
        opacity: 0.3 * (1 - reach) * (1 - reach)
    }
    readonly property real glowBlur: 30 + 30 * hold.value
    GlowRing { reach: 1 / 8; blur: button.glowBlur; base: button.discDiameter; color: button.color; anchors.centerIn: button }
    GlowRing { reach: 2 / 8; blur: button.glowBlur; base: button.discDiameter; color: button.color; anchors.centerIn: button }
    GlowRing { reach: 3 / 8; blur: button.glowBlur; base: button.discDiameter; color: button.color; anchors.centerIn: button }
    GlowRing { reach: 4 / 8; blur: button.glowBlur; base: button.discDiameter; color: button.color; anchors.centerIn: button }
    GlowRing { reach: 5 / 8; blur: button.glowBlur; base: button.discDiameter; color: button.color; anchors.centerIn: button }
    GlowRing { reach: 6 / 8; blur: button.glowBlur; base: button.discDiameter; color: button.color; anchors.centerIn: button }
    GlowRing { reach: 7 / 8; blur: button.glowBlur; base: button.discDiameter; color: button.color; anchors.centerIn: button }

    Rectangle {
        id: disc
        objectName: "disc"
        readonly property real diameter: button.discDiameter
        // Lightened towards white by a quarter at a full hold.
        readonly property real lift: 0.25 * hold.value
        anchors.centerIn: parent
        width: diameter
        height: diameter
        radius: diameter / 2
        color: Qt.rgba(button.color.r + (1 - button.color.r) * lift,
                       button.color.g + (1 - button.color.g) * lift,
                       button.color.b + (1 - button.color.b) * lift, 1)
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

    // The focus ring, outside the glow's brightest part.
    Rectangle {
        objectName: "focusRing"
        anchors.centerIn: parent
        width: button.size + 8
        height: width
        radius: width / 2
        color: "transparent"
        border.color: "white"
        border.width: 3
        visible: button.activeFocus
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
