import QtQuick
import QtQuick.Controls

// A row that acts when tapped, reached with Tab and pressed with Space or Enter.
ItemDelegate {
    id: control

    focusPolicy: Qt.StrongFocus

    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    FocusRing {
        control: control
        anchors.margins: 0
    }
}
