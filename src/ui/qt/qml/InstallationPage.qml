import QtQuick
import QtQuick.Shapes
import Fenwix.Installer

// The Installation page: the progress bar, its percentage and the running
// status lines.
PageLayout {
    id: page

    required property QtObject backend

    // Out-of-range values show a full or an empty bar; a value that is not a
    // number at all shows nothing done.
    readonly property real fraction: WizardPages.progressFraction(page.backend.installProgress)

    title: WizardPages.title(pageIndex)
    description: WizardPages.description(pageIndex, page.backend.installSucceeded)
    // While the installation runs, the keyboard can scroll the status lines.
    waitItem: statusList

    Rectangle {
        id: track
        objectName: "progressTrack"
        // The bar's value as a screen reader asks for it, in percent.
        readonly property int value: WizardPages.progressPercent(page.backend.installProgress)
        readonly property int minimumValue: 0
        readonly property int maximumValue: 100
        Accessible.role: Accessible.ProgressBar
        Accessible.name: WizardPages.text.progressBar
        Accessible.description: value + "%"
        width: parent.width
        height: Theme.progressHeight
        radius: Theme.progressRadius
        color: Theme.track

        // The fill is a rounded bar of its own, cut to the track's rounded
        // shape. A plain rounded Rectangle narrower than two radii shrinks its
        // corners and sticks out of the track's curve as a narrow pill.
        Item {
            id: fill
            objectName: "progressFill"
            height: parent.height
            width: track.width * page.fraction
            Behavior on width { NumberAnimation { duration: Theme.progressDuration } }

            Shape {
                anchors.fill: parent
                visible: fill.width > 0
                antialiasing: true

                ShapePath {
                    strokeWidth: -1
                    strokeColor: "transparent"
                    fillColor: Theme.textPrimary
                    PathPolyline { path: page.fillOutline(fill.width, track.width, track.height) }
                }
            }
        }
    }

    UiText {
        objectName: "percentText"
        width: parent.width
        horizontalAlignment: Text.AlignRight
        text: WizardPages.progressText(page.backend.installProgress)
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
            activeFocusOnTab: true
            Accessible.role: Accessible.List
            Accessible.name: WizardPages.text.statusList
            boundsBehavior: Flickable.StopAtBounds
            flickableDirection: Flickable.AutoFlickIfNeeded
            // Lines are measured as their rows are made, so a long line that
            // has been on screen can be reached with the horizontal bar.
            property real widestLine: 0
            contentWidth: Math.max(width, widestLine)
            onModelChanged: widestLine = 0

            delegate: UiText {
                required property var model
                Accessible.role: Accessible.ListItem
                Accessible.name: text
                height: Theme.statusRowHeight
                verticalAlignment: Text.AlignVCenter
                font.pixelSize: Theme.smallSize
                text: model.text
                Component.onCompleted: statusList.widestLine = Math.max(statusList.widestLine, implicitWidth)
            }
        }

        FocusRing {
            control: statusList
            radius: Theme.cardRadius
        }

        ListScrollBar {
            objectName: "verticalBar"
            flickable: statusList
        }
        ListScrollBar {
            objectName: "horizontalBar"
            flickable: statusList
            orientation: Qt.Horizontal
        }

        Connections {
            target: page.backend
            // Only the count moves the view: lines appended without a new
            // count are shown, but do not scroll the list.
            function onLogLineCountChanged() { page.followNewestLine(); }
        }
    }

    // How far a rounded end of radius r lies inside the straight edge at
    // height y of a bar h high.
    function roundedInset(r, y, h) {
        const corner = y < r ? r - y : y > h - r ? y - (h - r) : 0;
        return r - Math.sqrt(r * r - corner * corner);
    }

    // The outline of the fill w wide: at each height, the track's rounded
    // left end on one side and the nearer of the fill's and the track's
    // rounded right ends on the other; rows that the two leave empty drop out.
    function fillOutline(w, trackWidth, h) {
        const rows = 32;
        const trackRadius = Math.min(Theme.progressRadius, h / 2, trackWidth / 2);
        const fillRadius = Math.min(Theme.progressRadius, h / 2, w / 2);
        const left = [];
        const right = [];
        for (let i = 0; i <= rows; ++i) {
            const y = h * i / rows;
            const from = Math.max(roundedInset(trackRadius, y, h), roundedInset(fillRadius, y, h));
            const to = Math.min(w - roundedInset(fillRadius, y, h), trackWidth - roundedInset(trackRadius, y, h));
            if (from < to) {
                left.push(Qt.point(from, y));
                right.unshift(Qt.point(to, y));
            }
        }
        return left.concat(right);
    }

    function followNewestLine() {
        statusList.contentY = statusList.originY
                            + WizardPages.statusListOffset(statusList.height, page.backend.logLineCount);
    }
}
