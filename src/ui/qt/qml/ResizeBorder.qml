import QtQuick
import Fenwix.Installer

// The frameless window's resize handles: a band along each edge and a square
// at each corner, handing the drag to the window system. Like a window frame's
// edges they are for the pointer only and stay out of the accessibility tree
// (no Accessible role): the Maximize/Restore button is their keyboard and
// screen-reader counterpart.
Item {
    id: border

    required property Window window
    readonly property int band: Theme.resizeBorder

    component Handle: MouseArea {
        required property int edges
        cursorShape: edges === Qt.LeftEdge || edges === Qt.RightEdge ? Qt.SizeHorCursor
                   : edges === Qt.TopEdge || edges === Qt.BottomEdge ? Qt.SizeVerCursor
                   : edges === (Qt.TopEdge | Qt.LeftEdge) || edges === (Qt.BottomEdge | Qt.RightEdge) ? Qt.SizeFDiagCursor
                   : Qt.SizeBDiagCursor
        onPressed: border.window.startSystemResize(edges)
    }

    Handle { edges: Qt.LeftEdge; x: 0; y: border.band; width: border.band; height: border.height - 2 * border.band }
    Handle { edges: Qt.RightEdge; x: border.width - border.band; y: border.band; width: border.band; height: border.height - 2 * border.band }
    Handle { edges: Qt.TopEdge; x: border.band; y: 0; width: border.width - 2 * border.band; height: border.band }
    Handle { edges: Qt.BottomEdge; x: border.band; y: border.height - border.band; width: border.width - 2 * border.band; height: border.band }
    Handle { edges: Qt.TopEdge | Qt.LeftEdge; x: 0; y: 0; width: border.band; height: border.band }
    Handle { edges: Qt.TopEdge | Qt.RightEdge; x: border.width - border.band; y: 0; width: border.band; height: border.band }
    Handle { edges: Qt.BottomEdge | Qt.LeftEdge; x: 0; y: border.height - border.band; width: border.band; height: border.band }
    Handle { edges: Qt.BottomEdge | Qt.RightEdge; x: border.width - border.band; y: border.height - border.band; width: border.band; height: border.band }
}
