import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velmora

// Asks for another facility's code. Closes with its normal form, or with nothing when
// cancelled or tapped outside; a code that is not whole keeps it open with the error.
Dialog {
    id: dialog

    required property FacilityCodeActions actions

    signal chosen(string code)

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 48 : 480, 480)
    modal: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    title: Tr.of.facilityJoin
    // The overlay sits outside the root, so the theme is given again here.
    Material.theme: Material.Dark
    Material.accent: "#64B5F6"
    background: Rectangle {
        color: "#23262B"
        radius: 8
    }
    Overlay.modal: Rectangle { color: "#99000000" }

    onAboutToShow: {
        field.text = "";
        field.error = "";
        field.input.forceActiveFocus();
    }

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
        Button {
            objectName: "joinCancel"
            text: Tr.of.cancel
            flat: true
            onClicked: dialog.close()
        }
        Button {
            objectName: "joinSubmit"
            Layout.rightMargin: 16
            text: Tr.of.facilityJoinYes
            highlighted: true
            Material.accent: "#1565C0"
            onClicked: dialog.submit()
        }
    }
}
