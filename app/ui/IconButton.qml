import QtQuick
import QtQuick.Controls

// A title-bar action drawn with a Material Icons ligature; `name` is what it is called, for the
// tooltip and for screen readers.
ToolButton {
    id: control

    property string name

    font.family: "Material Icons"
    font.capitalization: Font.MixedCase
    font.pixelSize: 24
    focusPolicy: Qt.StrongFocus
    Accessible.name: name
    ToolTip.visible: name.length > 0 && (hovered || visualFocus)
    ToolTip.text: name

    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    FocusRing { control: control }
}
