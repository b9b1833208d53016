import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora

// The alarm this device raised: who has it, who has not yet, and the cancel button.
Rectangle {
    id: sent
    required property AlarmView view

    color: "#00183A"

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
            objectName: "sounding"
            Layout.fillWidth: true
            Layout.topMargin: 16
            text: sent.view.soundingText
            color: sent.view.soundingColor
            font.bold: true
            font.pixelSize: 22
            horizontalAlignment: Text.AlignHCenter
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
                    visible: ackRow.modelData.heading
                    topPadding: 12
                    text: Tr.of.notAckedYet
                    color: Qt.rgba(1, 1, 1, 0.5)
                    font.pixelSize: 14
                }
                RowLayout {
                width: parent.width
                height: 40
                spacing: 12
                opacity: ackRow.modelData.acked ? 1 : 0.45
                Text {
                    text: ackRow.modelData.acked ? "check_circle" : "schedule"
                    font.family: "Material Icons"
                    font.pixelSize: 24
                    color: ackRow.modelData.acked ? "#66BB6A" : "white"
                }
                Label {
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
            objectName: "cancelButton"
            Layout.alignment: Qt.AlignHCenter
            label: Tr.of.cancel
            sublabel: Tr.of.hold3s
            color: "#424242"
            holdFor: 3000
            size: 150
            onFired: sent.view.clearAlarm()
        }
    }
}
