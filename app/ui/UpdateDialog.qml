import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velmora

// Describes the offer, then downloads and installs it; falls back to the website when the
// update cannot be done here or did not finish. Only its own buttons close it.
AppDialog {
    id: dialog

    required property AppUpdate appUpdate
    readonly property alias dialogState: updateState

    objectName: "updateDialog"
    closePolicy: Popup.NoAutoClose
    title: updateState.title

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
    // Keys reach the buttons as soon as there are any.
    onOpened: laterButton.forceActiveFocus(Qt.TabFocusReason)

    footer: RowLayout {
        visible: updateState.hasActions
        // A failure brings the buttons back: the keys go to them again.
        onVisibleChanged: if (visible && dialog.opened) laterButton.forceActiveFocus(Qt.TabFocusReason)
        spacing: 8
        Item { Layout.fillWidth: true }
        AppButton {
            id: laterButton
            objectName: "updateLater"
            Layout.bottomMargin: 8
            Layout.rightMargin: updateState.offersUpdate || updateState.offersPage ? 0 : 16
            text: Tr.of.updateLater
            flat: true
            onClicked: dialog.close()
        }
        AppButton {
            objectName: "updateOpenPage"
            Layout.rightMargin: 16
            Layout.bottomMargin: 8
            visible: updateState.offersPage
            text: Tr.of.updateOpenPage
            flat: true
            onClicked: updateState.openPage()
        }
        AppButton {
            objectName: "updateNow"
            Layout.rightMargin: 16
            Layout.bottomMargin: 8
            visible: updateState.offersUpdate
            text: Tr.of.updateNow
            highlighted: true
            onClicked: {
                updateState.startUpdate();
                // This button goes; the keys stay in the dialog, on Later.
                laterButton.forceActiveFocus(Qt.TabFocusReason);
            }
        }
    }
}
