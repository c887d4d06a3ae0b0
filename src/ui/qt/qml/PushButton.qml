import QtQuick

// What every button of the window shares beneath its looks: a click, Space or
// Enter while it has focus, and a screen reader's press action all press it.
// Each button adds its face, its mouse area and its accessible name.
Item {
    id: button

    signal clicked()

    Accessible.role: Accessible.Button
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
}
