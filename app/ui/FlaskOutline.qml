import QtQuick

// A laboratory flask drawn as an outline, the mark of a drill: the icon font has the flask
// filled only. Drawn on a 24-unit grid like the font's icons.
Canvas {
    id: flask

    property color color: "#FFC107"

    implicitWidth: 26
    implicitHeight: 26
    onColorChanged: requestPaint()
    onWidthChanged: requestPaint()
    onPaint: {
        const ctx = getContext("2d");
        ctx.reset();
        ctx.scale(width / 24, height / 24);
        ctx.fillStyle = flask.color;
        // The glass, and inside it the hole that leaves an outline of it.
        ctx.path = "M15.96 4H8.04c-.42 0-.65.48-.39.81L9 6.5v4.17L3.2 18.4c-.49.66-.02 1.6.8 1.6h16"
                 + "c.82 0 1.29-.94.8-1.6L15 10.67V6.5l1.35-1.69c.26-.33.03-.81-.39-.81z"
                 + "M13 11.33L18 18H6l5-6.67V6h2v5.33z";
        ctx.fillRule = Qt.OddEvenFill;
        ctx.fill();
    }
}
