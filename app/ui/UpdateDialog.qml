import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velmora

// Describes the offer, then downloads and installs it; falls back to the website when the
// update cannot be done here or did not finish. Only its own buttons close it.
Dialog {
    id: dialog

    required property AppUpdate appUpdate
    readonly property alias dialogState: updateState

    objectName: "updateDialog"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 48 : 480, 480)
    modal: true
    closePolicy: Popup.NoAutoClose
    title: updateState.title
    // The overlay sits outside the root, so the theme is given again here.
    Material.theme: Material.Dark
    Material.accent: "#64B5F6"
    background: Rectangle {
        color: "#23262B"
        radius: 8
    }
    Overlay.modal: Rectangle { color: "#99000000" }
    header: Label {
        text: dialog.title
        padding: 24
        bottomPadding: 8
        font.pixelSize: 20
        font.weight: Font.DemiBold
        color: "white"
        wrapMode: Text.Wrap
    }

    UpdateDialogState {
        id: updateState
        update: dialog.appUpdate
        strings: Tr.of
    }

    // From the first moment of closing: a download ending meanwhile installs nothing.
    onAboutToHide: updateState.closed()

    contentItem: ColumnLayout {
        spacing: 0
        Label {
            objectName: "updateBody"
            Layout.fillWidth: true
            text: updateState.body
            wrapMode: Text.Wrap
            font.pixelSize: 15
        }
        ProgressBar {
            objectName: "updateProgress"
            Layout.fillWidth: true
            Layout.topMargin: 14
            visible: updateState.showsProgress
            value: updateState.percent / 100
        }
        Label {
            objectName: "updateReason"
            Layout.fillWidth: true
            Layout.topMargin: 10
            visible: text.length > 0
            text: updateState.reason
            wrapMode: Text.Wrap
            font.pixelSize: 13
            color: Qt.rgba(1, 1, 1, 0.7)
        }
        Label {
            objectName: "updateChecked"
            Layout.fillWidth: true
            Layout.topMargin: 10
            visible: updateState.showsChecked
            text: Tr.of.updateChecked
            wrapMode: Text.Wrap
            font.pixelSize: 12
            color: Qt.rgba(1, 1, 1, 0.7)
        }
    }
    footer: RowLayout {
        visible: updateState.hasActions
        spacing: 8
        Item { Layout.fillWidth: true }
        Button {
            objectName: "updateLater"
            text: Tr.of.updateLater
            flat: true
            onClicked: dialog.close()
        }
        Button {
            objectName: "updateOpenPage"
            Layout.rightMargin: 16
            visible: !updateState.offersUpdate
            text: Tr.of.updateOpenPage
            flat: true
            onClicked: updateState.openPage()
        }
        Button {
            objectName: "updateNow"
            Layout.rightMargin: 16
            visible: updateState.offersUpdate
            text: Tr.of.updateNow
            highlighted: true
            Material.accent: "#1565C0"
            onClicked: updateState.startUpdate()
        }
    }
}
