import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velmora

// Every self-check with its state and, where something needs doing, what to do.
Page {
    id: screen

    required property HealthMonitor health
    property SelfTest selfTest: null
    required property StackView navigator

    background: Rectangle { color: "#111316" }

    Component.onCompleted: screen.health.refresh()

    HealthView {
        id: view
        monitor: screen.health
        strings: Tr.of
    }

    header: ToolBar {
        Material.background: "#1B1E23"
        Material.elevation: 0
        RowLayout {
            anchors.fill: parent
            ToolButton {
                objectName: "healthBack"
                text: "arrow_back"
                font.family: "Material Icons"
                font.pixelSize: 24
                font.capitalization: Font.MixedCase
                onClicked: screen.navigator.pop()
            }
            Label {
                Layout.fillWidth: true
                text: view.title
                font.pixelSize: 20
                font.weight: Font.DemiBold
            }
        }
    }

    SelfTestView {
        id: selfTestView
        test: screen.selfTest
        strings: Tr.of
    }

    // "Test this computer" and the last result, above the list.
    RowLayout {
        id: selfTestRow
        visible: screen.selfTest !== null
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 16
        spacing: 16
        Button {
            objectName: "selfTestButton"
            text: selfTestView.button
            enabled: !selfTestView.running
            highlighted: true
            onClicked: selfTestView.start()
        }
        Label {
            objectName: "selfTestLast"
            Layout.fillWidth: true
            text: selfTestView.lastLine
            color: Qt.rgba(1, 1, 1, 0.8)
            wrapMode: Text.Wrap
        }
    }

    ListView {
        objectName: "healthList"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.top: selfTestRow.visible ? selfTestRow.bottom : parent.top
        anchors.margins: 16
        spacing: 8
        clip: true
        model: view.rows
        delegate: Rectangle {
            id: card
            required property var modelData
            width: ListView.view.width
            implicitHeight: row.implicitHeight + 24
            radius: 12
            color: "#1B1E23"
            RowLayout {
                id: row
                anchors.fill: parent
                anchors.margins: 12
                spacing: 12
                Text {
                    Layout.alignment: Qt.AlignTop
                    text: card.modelData.icon
                    font.family: "Material Icons"
                    font.pixelSize: 24
                    color: card.modelData.color
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 4
                    Label {
                        Layout.fillWidth: true
                        text: card.modelData.text
                        font.pixelSize: 16
                        wrapMode: Text.Wrap
                    }
                    Label {
                        Layout.fillWidth: true
                        visible: card.modelData.advice !== ""
                        text: card.modelData.advice
                        font.pixelSize: 13
                        color: Qt.rgba(1, 1, 1, 0.7)
                        wrapMode: Text.Wrap
                    }
                }
            }
        }
    }
}
