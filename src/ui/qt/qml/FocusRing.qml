import QtQuick
import Fenwix.Installer

// The keyboard focus indicator: a thin ring in the note colour around the
// control that has focus. It shows only while the user works the window with
// the keyboard; after a click the window looks as if focus did not exist.
Rectangle {
    required property Item control
    // How far the ring stands out from its parent on each side.
    property real outset: 0

    x: -outset
    y: -outset
    width: parent.width + 2 * outset
    height: parent.height + 2 * outset
    color: "transparent"
    border.width: Theme.borderWidth
    border.color: Theme.note
    visible: control.activeFocus && Window.window !== null && Window.window.focusFromKeyboard === true
}
