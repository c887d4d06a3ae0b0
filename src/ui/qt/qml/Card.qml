import QtQuick
import Fenwix.Installer

// A rounded panel with a dark top-to-bottom gradient and a light edge. Its
// children stack vertically inside the padding; the card grows with them.
Item {
    id: card

    default property alias content: stack.data
    property alias spacing: stack.spacing
    property real horizontalPadding: Theme.cardPadding
    property real verticalPadding: Theme.cardPadding
    readonly property real contentWidth: width - 2 * horizontalPadding

    implicitHeight: stack.implicitHeight + 2 * verticalPadding

    Rectangle {
        anchors.fill: parent
        radius: Theme.cardRadius
        gradient: Gradient {
            GradientStop { position: 0; color: Theme.cardTop }
            GradientStop { position: 1; color: Theme.cardBottom }
        }
    }

    EdgeGradient {
        anchors.fill: parent
        radius: Theme.cardRadius
    }

    Column {
        id: stack
        x: card.horizontalPadding
        y: card.verticalPadding
        width: card.contentWidth
    }
}
