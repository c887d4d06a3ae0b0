import QtQuick
import Fenwix.Installer

// One of the three title-bar buttons: an icon that brightens and a faint
// rounded background that appears while the pointer is over it.
PushButton {
    id: button

    required property url icon
    // The button's name for screen readers; it shows only a picture.
    required property string name

    readonly property bool hovered: area.containsMouse

    width: Theme.windowButtonSize
    height: Theme.windowButtonSize

    Accessible.name: name

    Rectangle {
        anchors.fill: parent
        radius: Theme.buttonRadius
        color: button.hovered ? Theme.hairline : "transparent"
        Behavior on color { ColorAnimation { duration: Theme.hoverDuration } }
    }

    Image {
        objectName: "icon"
        anchors.centerIn: parent
        width: Theme.windowIconSize
        height: Theme.windowIconSize
        source: button.icon
        fillMode: Image.PreserveAspectFit
        // Scaled down once when loaded, smoothly, instead of mipmapped on the GPU.
        sourceSize: Qt.size(Theme.windowIconSize, Theme.windowIconSize)
        smooth: true
        opacity: button.hovered ? 1.0 : Theme.iconRestOpacity
        Behavior on opacity { NumberAnimation { duration: Theme.hoverDuration } }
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
