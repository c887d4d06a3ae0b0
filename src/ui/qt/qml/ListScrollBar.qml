import QtQuick

// The status list's scroll bar, drawn and driven like the scroll bar of Qt
// Quick Controls' Basic style, without linking Controls into the program for
// this one control: a 6-pixel handle 2 pixels from the edges, 75 % opaque
// while the list moves or the pointer is over the bar and the list
// overflows, fading out 450 ms after that; pressing the track centres the
// handle on the pointer, dragging the handle scrolls, and the wheel over the
// bar scrolls the list, which is the bar's parent. It has no Accessible role:
// the list it scrolls takes the keyboard focus, where ListView's own key
// navigation moves through the lines, and a screen reader reads every line of
// it, so the bar would only add an unnamed node to the tree.
Item {
    id: bar

    required property Flickable flickable
    property int orientation: Qt.Vertical

    readonly property bool vertical: orientation === Qt.Vertical
    readonly property real padding: 2
    // The visible part of the content and where it starts, both as fractions.
    readonly property real size: vertical ? flickable.visibleArea.heightRatio : flickable.visibleArea.widthRatio
    readonly property real position: vertical ? flickable.visibleArea.yPosition : flickable.visibleArea.xPosition
    readonly property bool pressed: input.pressed
    readonly property bool hovered: input.containsMouse
    readonly property bool active: (vertical ? flickable.movingVertically : flickable.movingHorizontally)
                                   || pressed || hovered

    // The handle is never shorter than the bar is thick.
    readonly property real minimumSize: vertical ? width / height : height / width
    readonly property real available: (vertical ? height : width) - 2 * padding
    readonly property real visualPosition: {
        let at = position;
        if (minimumSize > size && size !== 1.0)
            at = position / (1.0 - size) * (1.0 - minimumSize);
        const length = visualSize;
        return Math.max(0, Math.min(at, Math.max(0, 1.0 - length)));
    }
    readonly property real visualSize: {
        let at = position;
        if (minimumSize > size && size !== 1.0)
            at = position / (1.0 - size) * (1.0 - minimumSize);
        return Math.max(minimumSize, Math.min(Math.max(size, minimumSize) + Math.min(0, at), Math.max(0, 1.0 - at)));
    }

    parent: flickable
    x: vertical ? flickable.width - width : 0
    y: vertical ? 0 : flickable.height - height
    width: vertical ? handle.implicitWidth + 2 * padding : flickable.width
    height: vertical ? flickable.height : handle.implicitHeight + 2 * padding
    z: 1

    Rectangle {
        id: handle
        implicitWidth: 6
        implicitHeight: 6
        x: bar.vertical ? bar.padding : bar.padding + bar.visualPosition * bar.available
        y: bar.vertical ? bar.padding + bar.visualPosition * bar.available : bar.padding
        width: bar.vertical ? implicitWidth : bar.available * bar.visualSize
        height: bar.vertical ? bar.available * bar.visualSize : implicitHeight
        radius: Math.min(width, height) / 2
        color: bar.pressed ? Theme.scrollHandlePressed : Theme.scrollHandle
        opacity: 0.0

        states: State {
            name: "active"
            when: bar.active && bar.size < 1.0
            PropertyChanges { target: handle; opacity: 0.75 }
        }
        transitions: Transition {
            from: "active"
            SequentialAnimation {
                PauseAnimation { duration: 450 }
                NumberAnimation { target: handle; duration: 200; property: "opacity"; to: 0.0 }
            }
        }
    }

    MouseArea {
        id: input
        anchors.fill: parent
        hoverEnabled: true
        preventStealing: true
        // Where in the handle it was taken, as a fraction of the content.
        property real offset: 0

        onPressed: mouse => {
            offset = bar.positionAt(mouse) - bar.position;
            const length = Math.max(bar.size, bar.logicalPosition(bar.minimumSize));
            if (offset < 0 || offset > length)
                offset = length / 2;
            bar.scrollTo(bar.positionAt(mouse) - offset);
        }
        onPositionChanged: mouse => {
            if (pressed)
                bar.scrollTo(bar.positionAt(mouse) - offset);
        }
        onReleased: offset = 0
        onCanceled: offset = 0
    }

    function logicalPosition(at) {
        if (minimumSize > size && minimumSize !== 1.0)
            return at * (1.0 - size) / (1.0 - minimumSize);
        return at;
    }

    function positionAt(point) {
        return logicalPosition((vertical ? point.y : point.x) - padding) / available;
    }

    function scrollTo(at) {
        const clamped = Math.max(0, Math.min(at, 1.0 - size));
        if (vertical)
            flickable.contentY = flickable.originY + clamped * flickable.contentHeight;
        else
            flickable.contentX = flickable.originX + clamped * flickable.contentWidth;
    }
}
