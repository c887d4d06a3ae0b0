import QtQuick
import QtQuick.Shapes
import Fenwix.Installer

// A white check mark stroked through the points of a small view box
// (Theme.boxMark or Theme.stepMark), drawn at the view box's own size.
Shape {
    id: mark

    required property var glyph

    width: glyph.width
    height: glyph.height
    layer.enabled: true
    layer.samples: 4
    layer.smooth: true

    ShapePath {
        strokeColor: Theme.textPrimary
        strokeWidth: mark.glyph.stroke
        fillColor: "transparent"
        capStyle: ShapePath.RoundCap
        joinStyle: ShapePath.RoundJoin
        PathPolyline { path: mark.glyph.points }
    }
}
