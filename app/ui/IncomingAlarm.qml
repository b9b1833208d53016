import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora

// An alarm from another device: flashing, the place as large as it goes, mute and clear.
Rectangle {
    id: incoming
    required property AlarmView view

    // A drill has its own colours, which no real alarm uses: burnt orange behind, its headline
    // in yellow. Both keep white text at 4.5:1 or more, and the flash only darkens them.
    readonly property color base: view.drill ? "#A84300" : "#1565C0"
    readonly property color headlineColor: view.drill ? "#FFEB3B" : "white"
    property real flash
    color: Qt.rgba(base.r * (1 - flash), base.g * (1 - flash), base.b * (1 - flash), 1)

    // Screen readers say it as soon as it appears.
    Accessible.role: Accessible.AlertMessage
    Accessible.name: view.announcement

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

    Component.onCompleted: view.muted ? clearButton.forceActiveFocus()
                                      : muteButton.forceActiveFocus()

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 8

        DrillBanner {
            Layout.fillWidth: true
            visible: incoming.view.drill
            text: Tr.of.drillBanner
        }
        // The free height: 2 parts for the headline, 5 for the place; a drill's "not a real
        // alarm" sits between them at its own size.
        Item {
            id: bands
            Layout.fillWidth: true
            Layout.fillHeight: true
            readonly property real free: height - (notReal.visible ? notReal.height : 0)

            Text {
                objectName: "headline"
                width: bands.width
                height: bands.free * 2 / 7
                text: incoming.view.drill ? Tr.of.drillHeadline : Tr.of.alarmHeadline
                color: incoming.headlineColor
                font.weight: Font.Black
                font.pixelSize: 400
                fontSizeMode: Text.Fit
                minimumPixelSize: 12
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            Text {
                id: notReal
                objectName: "notReal"
                y: bands.free * 2 / 7
                width: bands.width
                visible: incoming.view.drill
                text: Tr.of.drillNotReal
                color: incoming.headlineColor
                font.weight: Font.Bold
                font.pixelSize: 32
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
            }
            // Up to three lines in the largest type that fits; only then smaller.
            Text {
                objectName: "place"
                y: bands.free * 2 / 7 + (notReal.visible ? notReal.height : 0)
                width: bands.width
                height: bands.free * 5 / 7
                text: incoming.view.place
                color: "white"
                style: Text.Outline
                styleColor: Qt.rgba(0, 0, 0, 0.35)
                font.weight: Font.Black
                font.pixelSize: 600
                fontSizeMode: Text.Fit
                minimumPixelSize: 12
                wrapMode: Text.Wrap
                maximumLineCount: 3
                elide: Text.ElideRight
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
            wrapMode: Text.Wrap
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
                wrapMode: Text.Wrap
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
                id: muteButton
                objectName: "muteButton"
                visible: !incoming.view.muted
                Layout.preferredWidth: 110
                Layout.preferredHeight: 110
                Layout.alignment: Qt.AlignCenter
                focusPolicy: Qt.StrongFocus
                KeyNavigation.tab: clearButton
                KeyNavigation.backtab: clearButton
                Accessible.name: Tr.of.muteHere
                background: Rectangle {
                    radius: width / 2
                    color: "transparent"
                    border.color: "white"
                    border.width: muteButton.visualFocus ? 5 : 2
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
                        font.pixelSize: 18
                    }
                }
                Keys.onReturnPressed: incoming.view.muteHere()
                Keys.onEnterPressed: incoming.view.muteHere()
                onClicked: incoming.view.muteHere()
                // Muting hides the button: the focus moves on to CLEAR.
                onVisibleChanged: if (!visible && incoming.view && incoming.view.muted)
                                      clearButton.forceActiveFocus()
            }
            ColumnLayout {
                Layout.alignment: Qt.AlignCenter
                spacing: 4
                HoldButton {
                    id: clearButton
                    objectName: "clearButton"
                    Layout.alignment: Qt.AlignHCenter
                    label: Tr.of.clear
                    color: "black"
                    holdFor: 3000
                    size: 150
                    // Tab stays in the alarm view: nothing beneath it may be reached. A hidden
                    // mute is skipped along its own navigation, back to here.
                    KeyNavigation.tab: muteButton
                    KeyNavigation.backtab: muteButton
                    Accessible.role: Accessible.Button
                    Accessible.name: Tr.of.clear + " · " + Tr.of.clearSub
                    onFired: incoming.view.clearAlarm()
                }
                // Under the button, not inside it, where it could only be a few pixels tall.
                Label {
                    objectName: "clearHint"
                    Layout.alignment: Qt.AlignHCenter
                    text: Tr.of.clearSub
                    color: "white"
                    font.pixelSize: 18
                }
            }
        }
    }
}
