import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora

// An alarm from another device: flashing, the place as large as it goes, mute and clear.
Rectangle {
    id: incoming
    required property AlarmView view

    readonly property color base: view.drill ? "#EF6C00" : "#1565C0"
    property real flash
    color: Qt.rgba(base.r * (1 - flash), base.g * (1 - flash), base.b * (1 - flash), 1)

    // From the base colour to black every 400 ms, then back at once.
    NumberAnimation {
        target: incoming
        property: "flash"
        from: 0
        to: 1
        duration: 400
        loops: Animation.Infinite
        running: true
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 8

        DrillBanner {
            Layout.fillWidth: true
            visible: incoming.view.drill
            text: Tr.of.drillBanner
        }
        // The free height: 2 parts for the headline, 5 for the place.
        Item {
            id: bands
            Layout.fillWidth: true
            Layout.fillHeight: true
        Text {
            objectName: "headline"
            width: bands.width
            height: bands.height * 2 / 7
            text: Tr.of.alarmHeadline
            color: "white"
            font.weight: Font.Black
            font.pixelSize: 400
            fontSizeMode: Text.Fit
            minimumPixelSize: 12
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        Text {
            objectName: "place"
            y: bands.height * 2 / 7
            width: bands.width
            height: bands.height * 5 / 7
            text: incoming.view.place
            color: "white"
            style: Text.Outline
            styleColor: Qt.rgba(0, 0, 0, 0.35)
            font.weight: Font.Black
            font.pixelSize: 600
            fontSizeMode: Text.Fit
            minimumPixelSize: 12
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        }
        Label {
            objectName: "from"
            Layout.fillWidth: true
            text: incoming.view.fromLine
            color: "white"
            font.pixelSize: 24
            horizontalAlignment: Text.AlignHCenter
        }
        ElapsedLine {
            objectName: "since"
            Layout.fillWidth: true
            start: incoming.view.raisedAt
        }
        Repeater {
            model: incoming.view.otherLines
            Label {
                required property string modelData
                objectName: "alsoActive"
                Layout.fillWidth: true
                text: modelData
                color: "white"
                font.bold: true
                font.pixelSize: 18
                horizontalAlignment: Text.AlignHCenter
            }
        }
        // Side by side, or one under the other when the window is too narrow for both.
        GridLayout {
            Layout.topMargin: 16
            Layout.alignment: Qt.AlignHCenter
            columns: incoming.width >= 110 + 32 + 150 + 48 ? 2 : 1
            columnSpacing: 32
            rowSpacing: 32

            RoundButton {
                objectName: "muteButton"
                visible: !incoming.view.muted
                Layout.preferredWidth: 110
                Layout.preferredHeight: 110
                Layout.alignment: Qt.AlignCenter
                Accessible.name: Tr.of.muteHere
                background: Rectangle {
                    radius: width / 2
                    color: "transparent"
                    border.color: "white"
                    border.width: 2
                }
                contentItem: Column {
                    anchors.centerIn: parent
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: "volume_off"
                        font.family: "Material Icons"
                        font.pixelSize: 36
                        color: "white"
                    }
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: Tr.of.mute
                        color: "white"
                        font.pixelSize: 16
                    }
                }
                onClicked: incoming.view.muteHere()
            }
            HoldButton {
                objectName: "clearButton"
                Layout.alignment: Qt.AlignCenter
                label: Tr.of.clear
                sublabel: Tr.of.clearSub
                color: "black"
                holdFor: 3000
                size: 150
                onFired: incoming.view.clearAlarm()
            }
        }
    }
}
