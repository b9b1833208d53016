import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velmora

// The alarms this device raised or heard, newest first; read only.
Page {
    id: screen

    required property AlarmHistory history
    required property StackView navigator

    background: Rectangle { color: "#111316" }

    HistoryView {
        id: view
        history: screen.history
        strings: Tr.of
    }

    header: ToolBar {
        Material.background: "#1B1E23"
        RowLayout {
            anchors.fill: parent
            IconButton {
                objectName: "historyBack"
                text: "arrow_back"
                name: Tr.of.back
                onClicked: screen.navigator.pop()
            }
            Label {
                objectName: "screenTitle"
                Layout.fillWidth: true
                text: Tr.of.historyTitle
                font.pixelSize: 20
                font.weight: Font.DemiBold
                elide: Text.ElideRight
            }
        }
    }

    Label {
        objectName: "historyEmpty"
        anchors.centerIn: parent
        width: parent.width - 32
        visible: view.empty
        text: Tr.of.historyEmpty
        color: Qt.rgba(1, 1, 1, 0.6)
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
    }

    ListView {
        objectName: "historyRows"
        anchors.fill: parent
        visible: !view.empty
        clip: true
        model: view.rows
        // Keys scroll it: the rows are to read, not to press.
        activeFocusOnTab: true
        keyNavigationEnabled: true
        Accessible.name: Tr.of.historyTitle
        ScrollBar.vertical: ScrollBar {}
        highlightMoveDuration: 0
        highlight: Rectangle {
            z: 2
            color: "transparent"
            border.width: 3
            border.color: "#FFD54F"
            visible: ListView.view ? ListView.view.activeFocus : false
        }
        delegate: Column {
            id: row
            required property var modelData
            required property int index
            width: ListView.view.width
            Accessible.role: Accessible.ListItem
            Accessible.name: modelData.title + ". " + modelData.subtitle

            Rectangle {
                width: parent.width
                height: 1
                visible: row.index > 0
                color: Qt.rgba(1, 1, 1, 0.12)
            }
            RowLayout {
                width: parent.width
                spacing: 16
                Item {
                    Layout.leftMargin: 16
                    Layout.alignment: Qt.AlignTop
                    Layout.topMargin: 14
                    implicitWidth: 26
                    implicitHeight: 26
                    Accessible.ignored: true
                    FlaskOutline {
                        objectName: "drillMark_" + row.index
                        anchors.fill: parent
                        visible: row.modelData.drill
                    }
                    Text {
                        objectName: "alarmMark_" + row.index
                        visible: !row.modelData.drill
                        text: "warning"
                        font.family: "Material Icons"
                        font.pixelSize: 26
                        color: "#4FC3F7"
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.topMargin: 10
                    Layout.bottomMargin: 10
                    Layout.rightMargin: 16
                    spacing: 2
                    Label {
                        objectName: "historyTitle_" + row.index
                        Layout.fillWidth: true
                        text: row.modelData.title
                        font.pixelSize: 16
                        font.weight: Font.DemiBold
                        elide: Text.ElideRight
                    }
                    Label {
                        objectName: "historySubtitle_" + row.index
                        Layout.fillWidth: true
                        text: row.modelData.subtitle
                        font.pixelSize: 13
                        color: Qt.rgba(1, 1, 1, 0.7)
                        wrapMode: Text.Wrap
                    }
                }
            }
        }
    }
}
