import QtQuick
import QtQuick.Layouts
import Velmora

// The take-over alarm view as a self-test shows it for 3 s: the alarm's colours, headline and
// this computer's place, with the test's banner across it so nobody takes it for an alarm.
Rectangle {
    id: takeover

    required property string place
    required property string banner

    readonly property color base: "#1565C0"
    property real flash
    color: Qt.rgba(base.r * (1 - flash), base.g * (1 - flash), base.b * (1 - flash), 1)

    Accessible.role: Accessible.AlertMessage
    Accessible.name: banner

    NumberAnimation {
        target: takeover
        property: "flash"
        from: 0
        to: 1
        duration: 400
        loops: Animation.Infinite
        running: takeover.visible
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 8
        Text {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredHeight: 2
            text: Tr.of.alarmHeadline
            color: "white"
            font.weight: Font.Black
            font.pixelSize: 200
            fontSizeMode: Text.Fit
            minimumPixelSize: 24
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        Text {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredHeight: 5
            text: takeover.place
            color: "white"
            font.weight: Font.Bold
            font.pixelSize: 400
            fontSizeMode: Text.Fit
            minimumPixelSize: 24
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
    }

    // Across the whole view, above the place.
    Rectangle {
        objectName: "selfTestBanner"
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width
        height: Math.max(96, parent.height / 6)
        color: "#FFEB3B"
        Text {
            anchors.fill: parent
            anchors.margins: 12
            text: takeover.banner
            color: "#111316"
            font.weight: Font.Black
            font.pixelSize: 96
            fontSizeMode: Text.Fit
            minimumPixelSize: 20
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
    }
}
