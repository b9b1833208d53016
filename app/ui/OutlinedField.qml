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
    // Set when this computer's administrator decides the value: shown, not editable.
    property string managedNote

    signal submitted()

    spacing: 4

    Label {
        text: field.label
        font.pixelSize: 13
        color: field.error.length > 0 ? "#EF6F6C" : Qt.rgba(1, 1, 1, 0.75)
    }
    TextField {
        id: input
        Layout.fillWidth: true
        placeholderText: field.hint
        readOnly: field.managedNote.length > 0
        font.letterSpacing: field.monospace ? 1.5 : 0
        Accessible.name: field.label
        Accessible.description: field.error.length > 0 ? field.error
                              : field.managedNote.length > 0 ? field.managedNote : field.hint
        leftPadding: 12
        rightPadding: 12
        topPadding: 10
        bottomPadding: 10
        background: Rectangle {
            color: "transparent"
            radius: 4
            border.width: input.activeFocus ? 3 : field.error.length > 0 ? 2 : 1
            border.color: input.activeFocus ? "#FFD54F"
                        : field.error.length > 0 ? "#EF5350" : Qt.rgba(1, 1, 1, 0.5)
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
        objectName: "managedNote"
        visible: field.managedNote.length > 0
        Layout.fillWidth: true
        text: field.managedNote
        wrapMode: Text.Wrap
        font.pixelSize: 13
        color: Qt.rgba(1, 1, 1, 0.75)
    }
    Label {
        objectName: "fieldError"
        visible: field.error.length > 0
        Layout.fillWidth: true
        text: field.error
        wrapMode: Text.Wrap
        font.pixelSize: 13
        color: "#EF6F6C"
    }
}
