import QtQuick
import Fenwix.Installer

// Back and Next in the footer. Next is the primary one: a faint fill at rest
// and a white label. Disabled, both look alike and ignore the pointer.
PushButton {
    id: button

    required property string label
    property bool primary: false
    // What a screen reader says after the name: for Next, the page it is on.
    property string description: ""

    readonly property bool hovered: area.containsMouse

    width: Theme.navButtonWidth
    height: Theme.navButtonHeight

    Accessible.name: label
    Accessible.description: description
    Accessible.defaultButton: primary

    Rectangle {
        id: face
        anchors.fill: parent
        radius: Theme.buttonRadius
        border.width: button.enabled ? 0 : Theme.borderWidth
        border.color: Theme.selected
        color: !button.enabled ? Theme.faint
             : button.primary ? (button.hovered ? Theme.hoverStrong : Theme.hairline)
             : (button.hovered ? Theme.hover : "transparent")
        Behavior on color { ColorAnimation { duration: Theme.buttonDuration } }
    }

    EdgeGradient {
        anchors.fill: parent
        radius: Theme.buttonRadius
        visible: button.enabled
    }

    UiText {
        objectName: "label"
        anchors.centerIn: parent
        text: button.label
        font.pixelSize: Theme.buttonSize
        font.weight: Theme.buttonWeight
        color: !button.enabled ? Theme.textDisabled : button.primary ? Theme.textPrimary : Theme.textSecondary
    }

    FocusRing {
        control: button
        radius: Theme.buttonRadius
    }

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        onClicked: button.clicked()
    }
}
