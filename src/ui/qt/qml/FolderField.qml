import QtQuick
import Fenwix.Installer

// The editable folder path. Its text is the installation path itself; each
// edit by the user is reported so the free space can follow the folder.
Rectangle {
    id: field

    required property string path
    // The field's label and explanation, for screen readers.
    property string label: ""
    property string explanation: ""
    signal pathEdited(string text)

    // Lit while the user works in the field: after a click into it, or while
    // typing. The Location page puts focus here when it opens, which by
    // itself changes nothing a mouse user sees.
    readonly property bool focused: input.activeFocus && (pressedIn || (Window.window !== null
                                                                      && Window.window.focusFromKeyboard === true))
    property bool pressedIn: false
    property alias input: input

    height: Theme.fieldHeight
    radius: Theme.fieldRadius
    color: Theme.field
    // A long path runs under the padding and is cut at the frame; the padding
    // is wider than the corner radius, so a square cut looks like a round one.
    clip: true

    EdgeGradient {
        anchors.fill: parent
        radius: Theme.fieldRadius
        opacity: field.focused ? 0 : 1
        Behavior on opacity { NumberAnimation { duration: Theme.focusDuration } }
    }
    Rectangle {
        anchors.fill: parent
        radius: Theme.fieldRadius
        color: "transparent"
        border.width: Theme.borderWidth
        border.color: Theme.note
        opacity: field.focused ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: Theme.focusDuration } }
    }

    TextInput {
        id: input
        objectName: "folderInput"
        anchors.fill: parent
        anchors.leftMargin: Theme.fieldPadding
        anchors.rightMargin: Theme.fieldPadding
        verticalAlignment: TextInput.AlignVCenter
        font.family: Theme.fontFamily
        font.pixelSize: Theme.bodySize
        color: Theme.textPrimary
        selectionColor: Theme.textSelection
        selectByMouse: true
        activeFocusOnTab: true
        Accessible.role: Accessible.EditableText
        Accessible.name: field.label
        Accessible.description: field.explanation
        text: field.path
        onTextEdited: field.pathEdited(text)

        // Passive: the text input still takes the press and places the caret.
        PointHandler {
            onActiveChanged: if (active) field.pressedIn = true
        }
    }
}
