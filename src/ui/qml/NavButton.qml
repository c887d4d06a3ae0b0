import QtQuick
import Fenwix.Installer

// Back and Next in the footer. Next is the primary one: a faint fill at rest
// and a white label. Disabled, both look alike and ignore the pointer.
Item {
    id: button

    required property string label
    property bool primary: false
    // What a screen reader says after the name: for Next, the page it is on.
    property string description: ""
    signal clicked()

    readonly property bool hovered: area.containsMouse

    width: Theme.navButtonWidth
    height: Theme.navButtonHeight


    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.onPressAction: button.clicked()
    Accessible.description: description
    Accessible.defaultButton: primary

    // Space and Enter press the focused button, as on Windows.
    activeFocusOnTab: true
    Keys.onPressed: (event) => {
        if (!event.isAutoRepeat && (event.key === Qt.Key_Space || event.key === Qt.Key_Return
                                    || event.key === Qt.Key_Enter)) {
            event.accepted = true;
            button.clicked();
        }
    }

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
