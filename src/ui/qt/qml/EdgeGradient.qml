import QtQuick
import Fenwix.Installer

// The light edge of cards, buttons and the sidebar: a 135-degree gradient
// from the top-left corner to the bottom-right one, as CSS lays it out, so
// the colour at (x, y) is the mix at (x + y) / (width + height). Along each
// straight side that is a plain horizontal or vertical gradient; each corner
// arc is too short to change colour and takes the colour at its middle.
// Built from rectangles, the edge is antialiased by Qt Quick itself on every
// renderer, without a path, a layer or multisampling.
Item {
    id: edge

    property real radius: 0
    // false: fill the whole rectangle (the sidebar's one-pixel line).
    property bool ring: true
    readonly property real r: Math.min(radius, width / 2, height / 2)

    function at(distance) {
        const t = DesignTokens.edgeGradientPosition(distance, width, height);
        const a = Theme.edgeStart;
        const b = Theme.edgeEnd;
        return Qt.rgba(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t);
    }

    component Side: Rectangle {
        required property bool across
        required property real from
        required property real to
        gradient: Gradient {
            orientation: across ? Gradient.Horizontal : Gradient.Vertical
            GradientStop { position: 0; color: edge.at(from) }
            GradientStop { position: 1; color: edge.at(to) }
        }
    }

    component Corner: Item {
        required property bool atRight
        required property bool atBottom
        x: atRight ? edge.width - edge.r : 0
        y: atBottom ? edge.height - edge.r : 0
        width: edge.r
        height: edge.r
        clip: true
        Rectangle {
            x: parent.atRight ? -edge.r : 0
            y: parent.atBottom ? -edge.r : 0
            width: 2 * edge.r
            height: 2 * edge.r
            radius: edge.r
            color: "transparent"
            border.width: Theme.borderWidth
            border.color: edge.at((parent.atRight ? edge.width - edge.r / 2 : edge.r / 2)
                                  + (parent.atBottom ? edge.height - edge.r / 2 : edge.r / 2))
        }
    }

    Side {
        visible: !edge.ring
        anchors.fill: parent
        across: false
        from: 0
        // The far corner: the gradient's end.
        to: Math.max(1, edge.width + edge.height)
    }

    Item {
        anchors.fill: parent
        visible: edge.ring

        Side {
            x: edge.r; width: edge.width - 2 * edge.r; height: Theme.borderWidth; across: true
            from: edge.r; to: edge.width - edge.r
        }
        Side {
            x: edge.r; y: edge.height - Theme.borderWidth; width: edge.width - 2 * edge.r; height: Theme.borderWidth
            across: true
            from: edge.r + edge.height; to: edge.width - edge.r + edge.height
        }
        Side {
            y: edge.r; width: Theme.borderWidth; height: edge.height - 2 * edge.r; across: false
            from: edge.r; to: edge.height - edge.r
        }
        Side {
            x: edge.width - Theme.borderWidth; y: edge.r; width: Theme.borderWidth; height: edge.height - 2 * edge.r
            across: false
            from: edge.width + edge.r; to: edge.width + edge.height - edge.r
        }
        Corner { atRight: false; atBottom: false; visible: edge.r > 0 }
        Corner { atRight: true; atBottom: false; visible: edge.r > 0 }
        Corner { atRight: false; atBottom: true; visible: edge.r > 0 }
        Corner { atRight: true; atBottom: true; visible: edge.r > 0 }
    }
}
