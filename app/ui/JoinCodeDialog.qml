import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora

// Asks for another facility's code. Closes with its normal form, or with nothing when
// cancelled or tapped outside; a code that is not whole keeps it open with the error. Enter
// in the field submits.
AppDialog {
    id: dialog

    required property FacilityCodeActions actions

    signal chosen(string code)

    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    title: Tr.of.facilityJoin

    onAboutToShow: {
        field.text = "";
        field.error = "";
    }
    // Only a shown popup can take the focus.
    onOpened: field.input.forceActiveFocus(Qt.TabFocusReason)

    function submit() {
        const normal = actions.normalize(field.text);
        if (normal.length === 0) {
            field.error = Tr.of.facilityCodeBad;
            return;
        }
        close();
        chosen(normal);
    }

    readonly property FacilityCodeField field: contentItem as FacilityCodeField

    contentItem: FacilityCodeField {
        objectName: "joinCodeField"
        onSubmitted: dialog.submit()
    }
    footer: RowLayout {
        spacing: 8
        Item { Layout.fillWidth: true }
        AppButton {
            objectName: "joinCancel"
            Layout.bottomMargin: 8
            text: Tr.of.cancel
            flat: true
            onClicked: dialog.close()
        }
        AppButton {
            objectName: "joinSubmit"
            Layout.rightMargin: 16
            Layout.bottomMargin: 8
            text: Tr.of.facilityJoinYes
            highlighted: true
            onClicked: dialog.submit()
        }
    }
}
