import QtQuick
import Velmora

// Press and hold for `holdFor` ms to fire once; a ring fills while held and runs back on an
// early release. Space or Enter held down while it has the focus is a hold too, for the same
// time; the key's auto-repeat does not count as new presses.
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
    // Whether the key hold is under way, so that losing the focus ends it as a release would.
    property bool keyHeld: false

    Accessible.role: Accessible.Button
    Accessible.name: sublabel.length > 0 ? label + ", " + sublabel : label
    Accessible.focusable: true

    function isHoldKey(key) {
        return key === Qt.Key_Space || key === Qt.Key_Return || key === Qt.Key_Enter;
    }
    Keys.onPressed: event => {
        if (!isHoldKey(event.key))
            return;
        event.accepted = true;
        if (event.isAutoRepeat || keyHeld)
            return;
        keyHeld = true;
        hold.press();
    }
    Keys.onReleased: event => {
        if (!isHoldKey(event.key))
            return;
        event.accepted = true;
        if (event.isAutoRepeat || !keyHeld)
            return;
        keyHeld = false;
        hold.release();
    }
    onActiveFocusChanged: {
        if (!activeFocus && keyHeld) {
            keyHeld = false;
            hold.release();
        }
    }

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
            // Nearly white: the drill's orange and the raise blue keep it above 4.5:1.
            color: Qt.rgba(1, 1, 1, 0.92)
            font.pixelSize: 16
            horizontalAlignment: Text.AlignHCenter
        }
    }

    // Round, as the button is: the ring of keys' focus just outside the progress ring.
    Rectangle {
        objectName: "focusRing"
        anchors.centerIn: parent
        width: button.size + 10
        height: width
        radius: width / 2
        // Only keys give it the focus: a press of the pointer leaves the focus where it was.
        visible: button.activeFocus
        color: "transparent"
        border.width: 4
        border.color: "#FFD54F"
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
