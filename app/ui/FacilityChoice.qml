import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora

// Start a new facility or join one with its code; the code is judged when Start is pressed.
ColumnLayout {
    id: choice

    required property SettingsForm form

    spacing: 4

    Label {
        text: Tr.of.facilityTitle
        font.pixelSize: 18
        font.weight: Font.DemiBold
    }
    FacilityChoiceOption {
        objectName: "choiceNew"
        Layout.fillWidth: true
        title: Tr.of.facilityNew
        subtitle: Tr.of.facilityNewSub
        selected: choice.form.createNew
        onClicked: choice.form.createNew = true
    }
    FacilityChoiceOption {
        objectName: "choiceJoin"
        Layout.fillWidth: true
        title: Tr.of.facilityJoin
        subtitle: Tr.of.facilityJoinSub
        selected: !choice.form.createNew
        onClicked: choice.form.createNew = false
    }
    FacilityCodeField {
        objectName: "setupCodeField"
        visible: !choice.form.createNew
        Layout.fillWidth: true
        text: choice.form.code
        error: choice.form.codeError
        input.onTextEdited: choice.form.code = input.text
    }
}
