import QtQuick
import Fenwix.Installer

// Text in the window's face; body size and the secondary colour unless told.
Text {
    font.family: Theme.fontFamily
    font.pixelSize: Theme.bodySize
    color: Theme.textSecondary
}
