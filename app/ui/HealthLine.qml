import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora

// The home screen's line under the reach banner: the all-clear, or the first of the worst
// checks; a tap (or Enter) opens the list of every check.
ItemDelegate {
    id: line

    property HealthMonitor health: null
    property SelfTest selfTest: null
    // The StackView that the list is pushed onto.
    property var navigator: null

    visible: health !== null
    padding: 6
    leftPadding: 12
    rightPadding: 12
    Accessible.name: view.summary

    HealthView {
        id: view
        monitor: line.health
        strings: Tr.of
    }

    contentItem: RowLayout {
        spacing: 10
        Text {
            text: view.icon
            font.family: "Material Icons"
            font.pixelSize: 20
            color: view.color
        }
        Label {
            objectName: "healthSummary"
            Layout.fillWidth: true
            text: view.summary
            color: view.color
            font.pixelSize: 15
            wrapMode: Text.Wrap
        }
        Text {
            text: "chevron_right"
            font.family: "Material Icons"
            font.pixelSize: 20
            color: Qt.rgba(1, 1, 1, 0.6)
        }
    }

    onClicked: navigator.push(Qt.resolvedUrl("HealthScreen.qml"), {
        health: line.health, selfTest: line.selfTest, navigator: line.navigator })
}
