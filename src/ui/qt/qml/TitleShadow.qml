import QtQuick
import Fenwix.Installer

// The title bar's drop shadow on the body below it: one pixel row after the
// other in the shadow colour, each at the share of its alpha that the
// installer's frame maths gives it (the Gaussian-blurred bar, moved down by
// the offset). That is what a blur effect would draw there, without its
// offscreen passes at start-up, and it draws on every renderer.
Item {
    id: shadow

    property color colour: Theme.titleShadow

    height: DesignTokens.titleShadowRows()

    Repeater {
        model: shadow.height
        delegate: Rectangle {
            required property int index
            y: index
            width: shadow.width
            height: 1
            color: Qt.rgba(shadow.colour.r, shadow.colour.g, shadow.colour.b,
                           shadow.colour.a * DesignTokens.titleShadowCoverage(index + 0.5))
        }
    }
}
