import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velmora

// A yes-or-no question; tapping outside counts as no.
Dialog {
    id: dialog

    property string body
    property string yesText
    property bool yes: false

    signal answered(bool yes)

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 48 : 480, 480)
    modal: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    // The overlay sits outside the root, so the theme is given again here.
    Material.theme: Material.Dark
    Material.accent: "#64B5F6"
    background: Rectangle {
        color: "#23262B"
        radius: 8
    }
    Overlay.modal: Rectangle { color: "#99000000" }

    onAboutToShow: yes = false
    onClosed: answered(yes)

    contentItem: Label {
        text: dialog.body
        wrapMode: Text.Wrap
    }
    footer: RowLayout {
        spacing: 8
        Item { Layout.fillWidth: true }
        Button {
            objectName: "confirmNo"
            text: Tr.of.cancel
            flat: true
            onClicked: dialog.close()
        }
        Button {
            objectName: "confirmYes"
            Layout.rightMargin: 16
            text: dialog.yesText
            highlighted: true
            Material.accent: "#1565C0"
            onClicked: {
                dialog.yes = true;
                dialog.close();
            }
        }
    }
}
