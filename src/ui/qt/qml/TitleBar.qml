import QtQuick
import Fenwix.Installer

// The window's own title bar: a drag area under the title and the three
// window buttons. Dragging reports how far the pointer moved from where the
// press began; the controller moves the window and keeps it on the displays.
// The drag area is for the pointer only and stays out of the accessibility
// tree, as a native title bar's empty part does; the window's name comes from
// the window itself, and the buttons carry their own roles and names.
Rectangle {
    id: bar

    required property QtObject backend
    required property bool maximized

    height: Theme.titleBarHeight
    color: Theme.titleBar

    MouseArea {
        objectName: "dragArea"
        anchors.fill: parent
        property point pressedAt
        onPressed: (mouse) => pressedAt = Qt.point(mouse.x, mouse.y)
        onPositionChanged: (mouse) => {
            if (pressed)
                bar.backend.moveWindow(mouse.x - pressedAt.x, mouse.y - pressedAt.y);
        }
    }

    UiText {
        anchors.left: parent.left
        anchors.leftMargin: Theme.titleBarPadding
        anchors.verticalCenter: parent.verticalCenter
        text: WizardPages.windowTitle
        font.pixelSize: Theme.windowTitleSize
        font.weight: Theme.windowTitleWeight
    }

    Row {
        anchors.right: parent.right
        anchors.rightMargin: Theme.titleBarPadding
        anchors.verticalCenter: parent.verticalCenter
        spacing: Theme.windowButtonSpacing

        WindowButton {
            objectName: "minimizeButton"
            icon: "../images/minimize.png"
            name: WizardPages.text.minimize
            onClicked: bar.backend.minimizeClicked()
        }
        WindowButton {
            objectName: "maximizeButton"
            icon: bar.maximized ? "../images/restore.png" : "../images/maximize.png"
            name: bar.maximized ? WizardPages.text.restore : WizardPages.text.maximize
            onClicked: bar.backend.maximizeClicked()
        }
        WindowButton {
            objectName: "closeButton"
            icon: "../images/close.png"
            name: WizardPages.text.close
            onClicked: bar.backend.closeClicked()
        }
    }
}
