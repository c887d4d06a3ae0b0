import QtQuick
import Fenwix.Installer

// "Browse..." and "Reset to Default": an outlined button with a grey label.
PushButton {
    id: button

    required property string label

    readonly property bool hovered: area.containsMouse

    height: Theme.secondaryButtonHeight

    Accessible.name: label

    Rectangle {
        anchors.fill: parent
        radius: Theme.buttonRadius
        color: button.hovered ? Theme.hover : "transparent"
        Behavior on color { ColorAnimation { duration: Theme.buttonDuration } }
    }

    EdgeGradient {
        anchors.fill: parent
        radius: Theme.buttonRadius
    }

    UiText {
        objectName: "label"
        anchors.centerIn: parent
        text: button.label
        font.pixelSize: Theme.buttonSize
        font.weight: Theme.buttonWeight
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
