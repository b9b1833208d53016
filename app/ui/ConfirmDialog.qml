import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora

// A yes-or-no question; tapping outside or Escape counts as no.
AppDialog {
    id: dialog

    property string body
    property string yesText
    property bool yes: false

    signal answered(bool yes)

    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    onAboutToShow: yes = false
    onOpened: noButton.forceActiveFocus(Qt.TabFocusReason)
    onClosed: answered(yes)

    contentItem: Label {
        text: dialog.body
        wrapMode: Text.Wrap
        font.pixelSize: 15
    }
    footer: RowLayout {
        spacing: 8
        Item { Layout.fillWidth: true }
        AppButton {
            id: noButton
            objectName: "confirmNo"
            Layout.bottomMargin: 8
            text: Tr.of.cancel
            flat: true
            onClicked: dialog.close()
        }
        AppButton {
            objectName: "confirmYes"
            Layout.rightMargin: 16
            Layout.bottomMargin: 8
            text: dialog.yesText
            highlighted: true
            onClicked: {
                dialog.yes = true;
                dialog.close();
            }
        }
    }
}
