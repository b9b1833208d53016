import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// The look of every dialog: centred, dark, its title whole on as many lines as it needs.
Dialog {
    id: dialog

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 48 : 480, 480)
    modal: true
    // The overlay sits outside the root, so the theme is given again here.
    Material.theme: Material.Dark
    Material.accent: "#64B5F6"
    Material.foreground: "white"
    background: Rectangle {
        color: "#23262B"
        radius: 8
    }
    Overlay.modal: Rectangle { color: "#99000000" }
    header: Label {
        objectName: "dialogTitle"
        text: dialog.title
        visible: text.length > 0
        leftPadding: 24
        rightPadding: 24
        topPadding: 24
        bottomPadding: 12
        font.pixelSize: 20
        font.weight: Font.DemiBold
        color: "white"
        wrapMode: Text.Wrap
        Accessible.role: Accessible.Heading
    }
}
