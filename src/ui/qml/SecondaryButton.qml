import QtQuick
import Fenwix.Installer

// "Browse..." and "Reset to Default": an outlined button with a grey label.
Item {
    id: button

    required property string label
    signal clicked()

    readonly property bool hovered: area.containsMouse

    height: Theme.secondaryButtonHeight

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

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        onClicked: button.clicked()
    }
}
