import QtQuick
import Fenwix.Installer

// A step of the wizard in the sidebar: outlined while it is the current page,
// brighter with a check mark once it is done.
Rectangle {
    id: row

    required property string name
    required property bool current
    required property bool done

    // The current step is the selected item of the step list.
    Accessible.role: Accessible.ListItem
    Accessible.name: name
    Accessible.description: current ? WizardPages.text.stepCurrent : done ? WizardPages.text.stepDone : ""
    Accessible.selectable: true
    Accessible.selected: current

    width: Theme.stepWidth
    height: Theme.stepHeight
    radius: Theme.stepRadius
    border.width: Theme.borderWidth
    color: done ? Theme.hairline : current ? Theme.faint : "transparent"
    border.color: current ? Theme.stepBorder : "transparent"
    Behavior on color { ColorAnimation { duration: Theme.stepDuration } }
    Behavior on border.color { ColorAnimation { duration: Theme.stepDuration } }

    UiText {
        objectName: "stepName"
        anchors.left: parent.left
        anchors.leftMargin: Theme.stepPaddingLeft
        anchors.verticalCenter: parent.verticalCenter
        text: row.name
        font.pixelSize: Theme.stepNameSize
        color: row.current ? Theme.textPrimary : Theme.textSecondary
        Behavior on color { ColorAnimation { duration: Theme.stepDuration } }
    }

    CheckMark {
        objectName: "stepMark"
        glyph: Theme.stepMark
        anchors.right: parent.right
        anchors.rightMargin: Theme.stepPaddingRight
        anchors.verticalCenter: parent.verticalCenter
        visible: row.done
    }
}
