import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// A one-line text field with an outlined border, its label above it and an error under it.
ColumnLayout {
    id: field

    property string label
    property string hint
    property string error
    property alias text: input.text
    property alias input: input
    property bool monospace: false

    signal submitted()

    spacing: 4

    Label {
        text: field.label
        font.pixelSize: 12
        color: field.error.length > 0 ? "#EF5350" : Qt.rgba(1, 1, 1, 0.7)
    }
    TextField {
        id: input
        Layout.fillWidth: true
        placeholderText: field.hint
        font.letterSpacing: field.monospace ? 1.5 : 0
        leftPadding: 12
        rightPadding: 12
        topPadding: 10
        bottomPadding: 10
        background: Rectangle {
            color: "transparent"
            radius: 4
            border.width: input.activeFocus ? 2 : 1
            border.color: field.error.length > 0 ? "#EF5350"
                        : input.activeFocus ? "#64B5F6" : Qt.rgba(1, 1, 1, 0.38)
        }
        onAccepted: field.submitted()
    }
    Binding {
        target: input
        property: "font.family"
        value: "monospace"
        when: field.monospace
    }
    Label {
        objectName: "fieldError"
        visible: field.error.length > 0
        Layout.fillWidth: true
        text: field.error
        wrapMode: Text.Wrap
        font.pixelSize: 12
        color: "#EF5350"
    }
}
