import QtQuick
import Fenwix.Installer

// A label and its value on one line; a value too long for the row keeps its
// start and ends in an ellipsis.
Item {
    id: row

    required property string label
    required property string value

    width: parent ? parent.width : 0
    height: Math.max(labelText.implicitHeight, valueText.implicitHeight)

    // Read as one line, label and value, as the row shows them.
    Accessible.role: Accessible.StaticText
    Accessible.name: label + ": " + value

    UiText {
        id: labelText
        objectName: "summaryLabel"
        text: row.label
    }
    UiText {
        id: valueText
        objectName: "summaryValue"
        anchors.left: labelText.right
        anchors.leftMargin: Theme.summaryGap
        anchors.right: parent.right
        text: row.value
        color: Theme.textPrimary
        horizontalAlignment: Text.AlignRight
        elide: Text.ElideRight
        maximumLineCount: 1
    }
}
