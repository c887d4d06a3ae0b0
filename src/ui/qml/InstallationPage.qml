import QtQuick
import QtQuick.Controls.Basic
import Fenwix.Installer

// Page 3: the progress bar, its percentage and the running status lines.
WizardPage {
    id: page

    required property QtObject backend

    // Out-of-range values show a full or an empty bar; a value that is not a
    // number at all shows nothing done.
    readonly property real fraction: {
        const value = page.backend.installProgress;
        return isNaN(value) ? 0 : Math.min(Math.max(value, 0), 1);
    }

    title: "Installation"
    description: "Fenwix is now being installed. This might take a few minutes."

    Rectangle {
        id: track
        objectName: "progressTrack"
        width: parent.width
        height: Theme.progressHeight
        radius: Theme.progressRadius
        color: Theme.track

        Rectangle {
            objectName: "progressFill"
            height: parent.height
            radius: Theme.progressRadius
            color: Theme.textPrimary
            width: track.width * page.fraction
            Behavior on width { NumberAnimation { duration: Theme.progressDuration } }
        }
    }

    UiText {
        objectName: "percentText"
        width: parent.width
        horizontalAlignment: Text.AlignRight
        // The fraction is never negative here, so Math.round's halves-up is
        // the same as halves away from zero.
        text: Math.round(page.fraction * 100) + "%"
        font.pixelSize: Theme.smallSize
    }

    Item {
        id: logBox
        objectName: "logBox"
        width: parent.width
        height: Math.max(0, page.height - y)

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

        // Inset by 8 the list's square clip stays inside the card's rounded
        // corners, so it clips the lines to the card's shape as well.
        ListView {
            id: statusList
            objectName: "statusList"
            anchors.fill: parent
            anchors.margins: Theme.statusInset
            clip: true
            model: page.backend.logLines
            boundsBehavior: Flickable.StopAtBounds
            flickableDirection: Flickable.AutoFlickIfNeeded
            // Lines are measured as their rows are made, so a long line that
            // has been on screen can be reached with the horizontal bar.
            property real widestLine: 0
            contentWidth: Math.max(width, widestLine)
            onModelChanged: widestLine = 0

            ScrollBar.vertical: ScrollBar { objectName: "verticalBar" }
            ScrollBar.horizontal: ScrollBar { objectName: "horizontalBar" }

            delegate: UiText {
                required property var model
                height: Theme.statusRowHeight
                verticalAlignment: Text.AlignVCenter
                font.pixelSize: Theme.smallSize
                text: model.text
                Component.onCompleted: statusList.widestLine = Math.max(statusList.widestLine, implicitWidth)
            }
        }

        Connections {
            target: page.backend
            // Only the count moves the view: lines appended without a new
            // count are shown, but do not scroll the list.
            function onLogLineCountChanged() { page.followNewestLine(); }
        }
    }

    function followNewestLine() {
        const overflow = Theme.statusRowHeight * page.backend.logLineCount - statusList.height;
        statusList.contentY = statusList.originY + Math.max(0, overflow);
    }
}
