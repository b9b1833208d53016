import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora

// The settings' "Test this computer": the button and the last result with its date.
SettingsSection {
    id: section

    property SelfTest selfTest: null

    visible: selfTest !== null
    icon: "fact_check"
    title: view.button
    summary: view.lastLine

    SelfTestView {
        id: view
        test: section.selfTest
        strings: Tr.of
    }

    Label {
        Layout.fillWidth: true
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        text: view.lastLine
        wrapMode: Text.Wrap
        color: Qt.rgba(1, 1, 1, 0.8)
    }
    Button {
        objectName: "settingsSelfTest"
        Layout.alignment: Qt.AlignRight
        Layout.rightMargin: 16
        text: view.button
        enabled: !view.running
        highlighted: true
        onClicked: view.start()
    }
}
