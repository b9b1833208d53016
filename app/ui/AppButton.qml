import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// A button whose text reads as written (the style would capitalise it), reached with Tab,
// pressed with Space or Enter. A filled one is deep blue, where white text reads at 5.7:1.
Button {
    id: control

    font.capitalization: Font.MixedCase
    focusPolicy: Qt.StrongFocus
    Material.accent: highlighted ? "#1565C0" : "#64B5F6"
    Accessible.name: text

    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    FocusRing { control: control }
}
