import QtQuick
import QtQuick.Controls
import Velmora

// The facility code as typed: neither filtered nor reformatted, judged on submit.
OutlinedField {
    label: Tr.of.facilityCodeLabel
    hint: "XXXX-XXXX-XXXX-XXXX-XXXX"
    monospace: true
    input.inputMethodHints: Qt.ImhUppercaseOnly | Qt.ImhNoPredictiveText
}
