import QtQuick
import QtQuick.Shapes
import Fenwix.Installer

// A white check mark stroked through the points of a small view box
// (Theme.boxMark or Theme.stepMark), drawn at the view box's own size. It is
// painted straight into the window, where the software renderer antialiases
// it at every display scale; through an item layer that renderer drew the
// mark squashed into the top of its box at any scale but 100 %.
Shape {
    id: mark

    required property var glyph

    width: glyph.width
    height: glyph.height

    ShapePath {
        strokeColor: Theme.textPrimary
        strokeWidth: mark.glyph.stroke
        fillColor: "transparent"
        capStyle: ShapePath.RoundCap
        joinStyle: ShapePath.RoundJoin
        PathPolyline { path: mark.glyph.points }
    }
}
