pragma Singleton
import QtQuick

// The installer's one look: every colour, size, radius, type style and
// animation the window uses, so the whole window can be checked against one
// table. Translucent colours are written the way QML reads eight hex digits,
// #AARRGGBB: white at alpha 0x0c is "#0cffffff".
QtObject {
    // Palette.
    readonly property color panel: "#121216"
    readonly property color titleBar: "#17171b"
    readonly property color titleShadow: "#aa000000"
    readonly property color sidebar: "#22000000"
    readonly property color textPrimary: "#ffffff"
    readonly property color textSecondary: "#aaaaaa"
    readonly property color textDisabled: "#33ffffff"
    readonly property color note: "#55ffffff"
    readonly property color error: "#ff6b6b"
    readonly property color hairline: "#0cffffff"
    readonly property color faint: "#05ffffff"
    readonly property color hover: "#10ffffff"
    readonly property color hoverStrong: "#20ffffff"
    readonly property color track: "#14ffffff"
    readonly property color selected: "#18ffffff"
    readonly property color stepBorder: "#22ffffff"
    readonly property color edgeLight: "#25ffffff"
    readonly property color boxBorder: "#44ffffff"
    readonly property color boxBorderChecked: "#88ffffff"
    readonly property color field: "#cc0d0d11"
    readonly property color cardTop: "#ed15151a"
    readonly property color cardBottom: "#eb17171b"

    // Gradients. The edge gradient runs at 135 degrees (towards the bottom
    // right corner) from edgeStart to edgeEnd; cards run top to bottom.
    readonly property color edgeStart: edgeLight
    readonly property color edgeEnd: hairline

    // Type. "Segoe UI" is the Windows face; where it is missing the window
    // takes the first family of this list that the system has. Open Sans has
    // the same designer and a very close humanist shape and width.
    readonly property var fontFamilies: ["Segoe UI", "Open Sans", "DejaVu Sans"]
    readonly property string fontFamily: firstInstalled(fontFamilies)
    readonly property int pageTitleSize: 24
    readonly property int pageTitleWeight: 700
    readonly property int windowTitleSize: 16
    readonly property int windowTitleWeight: 700
    readonly property int headingSize: 14
    readonly property int headingWeight: 600
    readonly property int stepNameSize: 14
    readonly property int bodySize: 13
    readonly property int buttonSize: 13
    readonly property int buttonWeight: 600
    readonly property int totalWeight: 600
    readonly property int smallSize: 12

    // Corner radii, and the width of every border and separator line.
    readonly property int cardRadius: 12
    readonly property int stepRadius: 8
    readonly property int buttonRadius: 6
    readonly property int fieldRadius: 6
    readonly property int boxRadius: 4
    readonly property int progressRadius: 4
    readonly property int borderWidth: 1
    readonly property int lineWidth: 1

    // Fixed sizes.
    readonly property int windowMinWidth: 850
    readonly property int windowMinHeight: 580
    readonly property int resizeBorder: 6
    readonly property int titleBarHeight: 50
    readonly property int titleBarPadding: 16
    readonly property int titleShadowOffset: 4
    readonly property int titleShadowBlur: 15
    readonly property int windowButtonSize: 34
    readonly property int windowButtonSpacing: 8
    readonly property int windowIconSize: 22
    readonly property int sidebarWidth: 220
    readonly property int sidebarInset: 16
    readonly property int sidebarTop: 28
    readonly property int sidebarSpacing: 4
    readonly property int logoSize: 56
    readonly property int logoGap: 24
    readonly property int stepWidth: 188
    readonly property int stepHeight: 40
    readonly property int stepPaddingLeft: 16
    readonly property int stepPaddingRight: 14
    readonly property int footerHeight: 64
    readonly property int navButtonWidth: 108
    readonly property int navButtonHeight: 36
    readonly property int navButtonSpacing: 12
    readonly property int navButtonMargin: 24
    readonly property int browseWidth: 96
    readonly property int resetWidth: 130
    readonly property int secondaryButtonHeight: 36
    readonly property int fieldHeight: 36
    readonly property int fieldPadding: 12
    readonly property int fieldGap: 10
    readonly property int checkRowHeight: 22
    readonly property int checkBoxSize: 16
    readonly property int checkLabelGap: 10
    // How far the focus ring of a check box row stands clear of its box and label.
    readonly property int focusOutset: 4
    readonly property int progressHeight: 8
    readonly property int statusRowHeight: 18
    readonly property int statusInset: 8
    // The status list's scroll bar handle, at rest and pressed (the colours
    // of the scroll bar the list had from Qt Quick Controls' Basic style).
    readonly property color scrollHandle: "#bdbdbd"
    readonly property color scrollHandlePressed: "#353637"
    readonly property int componentRowHeight: 20
    readonly property int pageInset: 28
    readonly property int pageSpacing: 8
    readonly property int headerSpacer: 8
    readonly property int cardPadding: 20
    // Between the rows of each page's cards, and between the Preview page's two cards.
    readonly property int optionsRowSpacing: 16
    readonly property int locationRowSpacing: 12
    readonly property int summaryRowSpacing: 10
    readonly property int summaryCardGap: 4
    readonly property int launchRowSpacing: 8
    readonly property int summaryGap: 16

    // Vector check marks: points in their own view box, stroked white.
    readonly property var boxMark: ({ width: 12, height: 10, stroke: 1.8,
                                      points: [Qt.point(1, 5), Qt.point(4, 8), Qt.point(11, 1)] })
    readonly property var stepMark: ({ width: 14, height: 12, stroke: 2,
                                       points: [Qt.point(1, 6), Qt.point(5, 10), Qt.point(13, 1)] })

    // Motion, in milliseconds. The page fades use CSS's ease-in-out curve,
    // cubic-bezier(0.42, 0, 0.58, 1), which is not Qt's InOutCubic.
    readonly property int hoverDuration: 120
    readonly property int checkDuration: 120
    readonly property int stepDuration: 120
    readonly property int focusDuration: 120
    readonly property int progressDuration: 120
    readonly property int buttonDuration: 100
    readonly property int fadeInDuration: 200
    readonly property int fadeInDelay: 5
    readonly property int fadeOutDuration: 100
    readonly property var fadeCurve: [0.42, 0, 0.58, 1, 1, 1]
    readonly property real iconRestOpacity: 0.75
    readonly property real disabledRowOpacity: 0.4

    function firstInstalled(families) {
        const installed = Qt.fontFamilies();
        for (const family of families) {
            if (installed.indexOf(family) >= 0)
                return family;
        }
        return families[0];
    }
}
