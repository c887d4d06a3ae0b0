import QtQuick
import Fenwix.Installer

// "Browse..." and "Reset to Default": an outlined button with a grey label.
Item {
    id: button

    required property string label
    signal clicked()

    readonly property bool hovered: area.containsMouse

    height: Theme.secondaryButtonHeight


    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.onPressAction: button.clicked()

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
