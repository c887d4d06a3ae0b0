import QtQuick
import Fenwix.Installer

// A check box with its label. The row only reports the click: the owner
// flips the property the box shows, so the box always mirrors that property.
Item {
    id: row

    required property string label
    required property bool checked
    signal toggled()

    width: parent ? parent.width : implicitWidth
    implicitWidth: box.width + Theme.checkLabelGap + text.implicitWidth
    height: Theme.checkRowHeight

    Accessible.role: Accessible.CheckBox
    Accessible.name: label
    Accessible.checkable: true
    Accessible.checked: checked
    Accessible.onToggleAction: row.toggled()
    Accessible.onPressAction: row.toggled()

    // Space toggles the focused box; Enter is left to the window, where it
    // presses the default button.
    activeFocusOnTab: true
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Space && !event.isAutoRepeat) {
            event.accepted = true;
            row.toggled();
        }
    }

    Rectangle {
        id: box
        objectName: "box"
        anchors.verticalCenter: parent.verticalCenter
        width: Theme.checkBoxSize
        height: Theme.checkBoxSize
        radius: Theme.boxRadius
        border.width: Theme.borderWidth
        color: row.checked ? Theme.selected : "transparent"
        border.color: row.checked ? Theme.boxBorderChecked : Theme.boxBorder
        Behavior on color { ColorAnimation { duration: Theme.checkDuration } }
        Behavior on border.color { ColorAnimation { duration: Theme.checkDuration } }

        CheckMark {
            objectName: "mark"
            glyph: Theme.boxMark
            anchors.centerIn: parent
            visible: row.checked
        }
    }

    UiText {
        id: text
        anchors.left: box.right
        anchors.leftMargin: Theme.checkLabelGap
        anchors.verticalCenter: parent.verticalCenter
        text: row.label
    }

    // Around the box and its label, clear of both.
    FocusRing {
        control: row
        x: -Theme.focusOutset
        width: row.implicitWidth + 2 * Theme.focusOutset
        height: row.height
        radius: Theme.boxRadius
    }

    MouseArea {
        anchors.fill: parent
        onClicked: row.toggled()
    }
}
