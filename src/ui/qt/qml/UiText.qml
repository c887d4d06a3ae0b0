import QtQuick
import Fenwix.Installer

// Text in the window's face; body size and the secondary colour unless told.
// Always plain text: status lines and errors carry text from the server, and
// a format guessed from it would draw markup, load its images (over plain
// HTTP, or from a file:// share that leaks the user's credentials) and follow
// its links.
Text {
    font.family: Theme.fontFamily
    font.pixelSize: Theme.bodySize
    color: Theme.textSecondary
    textFormat: Text.PlainText
}
