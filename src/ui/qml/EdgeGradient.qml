import QtQuick
import QtQuick.Shapes
import Fenwix.Installer

// The light edge of cards, buttons and the sidebar: a 135-degree gradient
// from the top-left corner to the bottom-right one, either as a one-pixel
// ring inside a rounded rectangle or filling it whole. The gradient line is
// laid out as CSS does it, so both corners sit exactly on the end stops.
Shape {
    id: edge

    property real radius: 0
    property bool ring: true
    property real ringWidth: Theme.borderWidth

    // Curved edges need multisampling on the GL renderer; straight ones do not.
    layer.enabled: radius > 0
    layer.samples: 4
    layer.smooth: true

    ShapePath {
        strokeWidth: -1
        strokeColor: "transparent"
        fillRule: ShapePath.OddEvenFill
        fillGradient: LinearGradient {
            readonly property real reach: (edge.width + edge.height) / 4
            x1: edge.width / 2 - reach
            y1: edge.height / 2 - reach
            x2: edge.width / 2 + reach
            y2: edge.height / 2 + reach
            GradientStop { position: 0; color: Theme.edgeStart }
            GradientStop { position: 1; color: Theme.edgeEnd }
        }
        PathSvg {
            path: edge.roundedRect(0, 0, edge.width, edge.height, edge.radius)
                  + (edge.ring ? " " + edge.roundedRect(edge.ringWidth, edge.ringWidth,
                                                        edge.width - 2 * edge.ringWidth,
                                                        edge.height - 2 * edge.ringWidth,
                                                        Math.max(0, edge.radius - edge.ringWidth)) : "")
        }
    }

    function roundedRect(x, y, w, h, r) {
        if (w <= 0 || h <= 0)
            return "";
        r = Math.min(r, w / 2, h / 2);
        if (r <= 0)
            return `M ${x} ${y} H ${x + w} V ${y + h} H ${x} Z`;
        return `M ${x + r} ${y} H ${x + w - r} A ${r} ${r} 0 0 1 ${x + w} ${y + r}`
             + ` V ${y + h - r} A ${r} ${r} 0 0 1 ${x + w - r} ${y + h}`
             + ` H ${x + r} A ${r} ${r} 0 0 1 ${x} ${y + h - r}`
             + ` V ${y + r} A ${r} ${r} 0 0 1 ${x + r} ${y} Z`;
    }
}
