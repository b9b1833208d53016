import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velmora

// The facility code as a QR code and as text, with copy, join another and renew. Takes no
// space while the device has no code.
ColumnLayout {
    id: card

    required property Settings settings
    readonly property alias actions: codeActions

    // The device has taken another facility's code.
    signal joined()
    // This computer's administrator decides the code: it is shown, not changed here.
    property bool managed: false

    visible: codeActions.code.length > 0
    spacing: 12

    FacilityCodeActions {
        id: codeActions
        settings: card.settings
    }

    Label {
        Layout.fillWidth: true
        text: Tr.of.facilitySub
        font.pixelSize: 13
        wrapMode: Text.Wrap
    }
    QrCode {
        objectName: "facilityQr"
        Layout.alignment: Qt.AlignHCenter
        Layout.preferredWidth: 200
        Layout.preferredHeight: 200
        text: codeActions.joinLink
        Accessible.role: Accessible.Graphic
        Accessible.name: Tr.of.facilityQrName
    }
    TextEdit {
        objectName: "facilityCodeText"
        Layout.alignment: Qt.AlignHCenter
        text: codeActions.displayCode
        readOnly: true
        selectByMouse: true
        cursorVisible: false
        color: "white"
        selectionColor: "#1565C0"
        font.family: "monospace"
        font.pointSize: 18
        font.weight: 600
        font.letterSpacing: 1.5
    }
    AppButton {
        objectName: "facilityCopy"
        Layout.alignment: Qt.AlignHCenter
        flat: true
        text: Tr.of.facilityCopy
        contentItem: Row {
            spacing: 8
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "content_copy"
                font.family: "Material Icons"
                font.pixelSize: 18
                color: "#90CAF9"
            }
            Label {
                anchors.verticalCenter: parent.verticalCenter
                text: Tr.of.facilityCopy
                color: "#90CAF9"
            }
        }
        onClicked: codeActions.copy()
    }
    Label {
        Layout.fillWidth: true
        text: Tr.of.facilityScanHint
        font.pixelSize: 13
        wrapMode: Text.Wrap
    }
    Label {
        objectName: "facilityManaged"
        visible: card.managed
        Layout.fillWidth: true
        text: Tr.of.managedByAdmin
        font.pixelSize: 13
        wrapMode: Text.Wrap
        color: Qt.rgba(1, 1, 1, 0.75)
    }
    Flow {
        visible: !card.managed
        Layout.fillWidth: true
        spacing: 8
        AppButton {
            objectName: "facilityJoinOther"
            text: Tr.of.facilityJoinOther
            flat: true
            background: Rectangle {
                radius: 18
                color: "transparent"
                border.color: Qt.rgba(1, 1, 1, 0.5)
            }
            onClicked: joinDialog.open()
        }
        AppButton {
            objectName: "facilityRenew"
            text: Tr.of.facilityRenew
            flat: true
            background: Rectangle {
                radius: 18
                color: "transparent"
                border.color: Qt.rgba(1, 1, 1, 0.5)
            }
            onClicked: renewDialog.open()
        }
    }

    JoinCodeDialog {
        id: joinDialog
        objectName: "joinDialog"
        actions: codeActions
        onChosen: code => {
            // The current code needs no question and changes nothing.
            if (!card.visible || codeActions.isCurrent(code))
                return;
            joinConfirm.code = code;
            joinConfirm.open();
        }
    }
    ConfirmDialog {
        id: joinConfirm
        objectName: "joinConfirm"
        property string code
        title: Tr.of.facilityJoinAsk
        body: Tr.of.facilityJoinAskBody(codeActions.displayOf(code))
        yesText: Tr.of.facilityJoinYes
        onAnswered: yes => {
            if (yes) {
                codeActions.join(code);
                card.joined();
            }
        }
    }
    ConfirmDialog {
        id: renewDialog
        objectName: "renewConfirm"
        title: Tr.of.facilityRenewAsk
        body: Tr.of.facilityRenewAskBody
        yesText: Tr.of.facilityRenew
        onAnswered: yes => { if (yes) codeActions.renew(); }
    }
}
