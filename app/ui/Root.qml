import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Velmora

// Plain root until the screens land: who this device is and whether it is set up.
Page {
    id: root
    required property RootStatus status

    Material.theme: Material.Dark
    Material.accent: "#2f7df6"
    background: Rectangle { color: "#111316" }

    Column {
        anchors.centerIn: parent
        spacing: 16

        Label {
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.status.title
            font.pixelSize: 48
            font.bold: true
        }
        Label {
            objectName: "deviceIdLine"
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.status.deviceIdLine
            font.pixelSize: 20
        }
        Label {
            objectName: "stateLine"
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.status.stateLine
            font.pixelSize: 20
            color: root.status.configured ? "#8bd17c" : "#f5b942"
        }
    }
}
