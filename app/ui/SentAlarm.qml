import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora

// The alarm this device raised: who has it, who has not yet, and the cancel button.
Rectangle {
    id: sent
    required property AlarmView view

    color: "#00183A"

    Component.onCompleted: cancelButton.forceActiveFocus()

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 8

        DrillBanner {
            Layout.fillWidth: true
            visible: sent.view.drill
            text: Tr.of.drillBanner
        }
        Label {
            objectName: "alarmSent"
            Layout.fillWidth: true
            text: Tr.of.alarmSent
            color: "white"
            font.pixelSize: 48
            font.weight: Font.Black
            horizontalAlignment: Text.AlignHCenter
        }
        Label {
            objectName: "place"
            Layout.fillWidth: true
            text: sent.view.place
            color: Qt.rgba(1, 1, 1, 0.8)
            font.pixelSize: 28
            horizontalAlignment: Text.AlignHCenter
        }
        ElapsedLine {
            objectName: "since"
            Layout.fillWidth: true
            start: sent.view.raisedAt
        }
        Label {
            objectName: "received"
            Layout.fillWidth: true
            Layout.topMargin: 16
            text: sent.view.receivedText
            color: sent.view.receivedColor
            font.bold: true
            font.pixelSize: 22
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        ListView {
            objectName: "ackList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.maximumWidth: 520
            Layout.alignment: Qt.AlignHCenter
            clip: true
            model: sent.view.ackRows
            delegate: Column {
                id: ackRow
                required property var modelData
                width: ListView.view.width

                Label {
                    objectName: "notAckedHeading"
                    visible: ackRow.modelData.heading
                    topPadding: 12
                    text: Tr.of.notAckedYet
                    color: "#FFB74D"
                    font.pixelSize: 18
                    font.bold: true
                }
                RowLayout {
                    width: parent.width
                    height: 40
                    spacing: 12
                    Accessible.role: Accessible.StaticText
                    Accessible.name: (ackRow.modelData.acked ? "" : Tr.of.notAckedYet + ": ")
                                     + ackRow.modelData.name
                    Text {
                        text: ackRow.modelData.acked ? "check_circle" : "schedule"
                        font.family: "Material Icons"
                        font.pixelSize: 24
                        color: ackRow.modelData.acked ? "#66BB6A" : "#FFB74D"
                    }
                    // Same size and weight whether it has the alarm or not: who is missing
                    // matters as much as who has it.
                    Label {
                        objectName: "ackName"
                        Layout.fillWidth: true
                        text: ackRow.modelData.name
                        color: "white"
                        font.pixelSize: 18
                        elide: Text.ElideRight
                    }
                }
            }
        }
        HoldButton {
            id: cancelButton
            objectName: "cancelButton"
            // Tab stays in the alarm view: nothing beneath it may be reached.
            KeyNavigation.tab: cancelButton
            KeyNavigation.backtab: cancelButton
            Layout.alignment: Qt.AlignHCenter
            label: Tr.of.cancel
            color: "#424242"
            holdFor: 3000
            size: 150
            Accessible.name: Tr.of.cancel + " · " + Tr.of.hold3s
            onFired: sent.view.clearAlarm()
        }
        // Under the button, not inside it, where it could only be a few pixels tall.
        Label {
            objectName: "cancelHint"
            Layout.alignment: Qt.AlignHCenter
            text: Tr.of.hold3s
            color: "white"
            font.pixelSize: 18
        }
    }
}
