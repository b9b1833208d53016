import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velmora

// What the others will see with an alarm from here, and the two fields that make it.
ColumnLayout {
    id: block

    required property SettingsForm form
    property bool showSave: false

    spacing: 12

    // After a refused save: the keys go to the first field that says why.
    function focusFirstMark() {
        if (block.form.locationError.length > 0)
            locationField.input.forceActiveFocus(Qt.TabFocusReason);
        else if (block.form.nameError.length > 0)
            nameField.input.forceActiveFocus(Qt.TabFocusReason);
    }

    Rectangle {
        objectName: "previewCard"
        Layout.fillWidth: true
        implicitHeight: card.implicitHeight + 32
        radius: 12
        color: "#1565C0"
        Accessible.role: Accessible.StaticText
        Accessible.name: Tr.of.previewCaption + ": " + block.form.previewLocation + ", "
                         + block.form.previewFrom
        ColumnLayout {
            id: card
            anchors.fill: parent
            anchors.margins: 16
            spacing: 6
            Label {
                Layout.fillWidth: true
                text: Tr.of.previewCaption
                font.pixelSize: 13
                color: Qt.rgba(1, 1, 1, 0.92)
                wrapMode: Text.Wrap
            }
            Label {
                objectName: "previewLocation"
                Layout.fillWidth: true
                text: block.form.previewLocation
                font.pixelSize: 30
                font.weight: Font.Black
                maximumLineCount: 2
                wrapMode: Text.Wrap
                elide: Text.ElideRight
                opacity: block.form.previewLocationIsHint ? 0.88 : 1
            }
            Label {
                objectName: "previewFrom"
                Layout.fillWidth: true
                text: block.form.previewFrom
                font.pixelSize: 18
                elide: Text.ElideRight
                maximumLineCount: 1
                opacity: block.form.previewFromIsHint ? 0.88 : 1
            }
        }
    }
    OutlinedField {
        id: locationField
        objectName: "locationField"
        Layout.fillWidth: true
        label: Tr.of.location
        hint: Tr.of.locationHint
        error: block.form.locationError
        managedNote: block.form.managed.location ? Tr.of.managedByAdmin : ""
        text: block.form.location
        input.onTextEdited: block.form.location = input.text
    }
    OutlinedField {
        id: nameField
        objectName: "nameField"
        Layout.fillWidth: true
        label: Tr.of.deviceName
        hint: Tr.of.deviceNameHint
        error: block.form.nameError
        managedNote: block.form.managed.name ? Tr.of.managedByAdmin : ""
        text: block.form.name
        input.onTextEdited: block.form.name = input.text
    }
    AppButton {
        objectName: "identitySave"
        visible: block.showSave
        Layout.alignment: Qt.AlignRight
        text: Tr.of.save
        enabled: block.form.identityChanged
        highlighted: true
        onClicked: block.form.save()
    }
}
