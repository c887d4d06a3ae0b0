pragma Singleton
import QtQuick
import Fenwix.Installer

// The installer's one look, by the names the window's files use: every
// colour, size, radius, type style and animation comes from the installer's
// table of design tokens (src/installer/design_tokens.h), which the Win32
// window draws from as well. Nothing is written here but the names.
QtObject {
    readonly property var t: DesignTokens.values

    // Palette.
    readonly property color panel: t.panel
    readonly property color titleBar: t.titleBar
    readonly property color titleShadow: t.titleShadow
    readonly property color sidebar: t.sidebar
    readonly property color textPrimary: t.textPrimary
    readonly property color textSecondary: t.textSecondary
    readonly property color textDisabled: t.textDisabled
    readonly property color note: t.note
    readonly property color error: t.error
    readonly property color hairline: t.hairline
    readonly property color faint: t.faint
    readonly property color hover: t.hover
    readonly property color hoverStrong: t.hoverStrong
    readonly property color track: t.track
    readonly property color selected: t.selected
    readonly property color stepBorder: t.stepBorder
    readonly property color edgeLight: t.edgeLight
    readonly property color boxBorder: t.boxBorder
    readonly property color boxBorderChecked: t.boxBorderChecked
    readonly property color field: t.field
    readonly property color cardTop: t.cardTop
    readonly property color cardBottom: t.cardBottom

    // Gradients. The edge gradient runs at 135 degrees (towards the bottom
    // right corner) from edgeStart to edgeEnd; cards run top to bottom.
    readonly property color edgeStart: t.edgeStart
    readonly property color edgeEnd: t.edgeEnd

    // Type. "Segoe UI" is the Windows face; where it is missing the window
    // takes the first family of the list that the system has.
    readonly property var fontFamilies: t.fontFamilies
    readonly property string fontFamily: firstInstalled(fontFamilies)
    readonly property int pageTitleSize: t.pageTitleSize
    readonly property int pageTitleWeight: t.pageTitleWeight
    readonly property int windowTitleSize: t.windowTitleSize
    readonly property int windowTitleWeight: t.windowTitleWeight
    readonly property int headingSize: t.headingSize
    readonly property int headingWeight: t.headingWeight
    readonly property int stepNameSize: t.stepNameSize
    readonly property int bodySize: t.bodySize
    readonly property int buttonSize: t.buttonSize
    readonly property int buttonWeight: t.buttonWeight
    readonly property int totalWeight: t.totalWeight
    readonly property int smallSize: t.smallSize

    // Corner radii, and the width of every border and separator line.
    readonly property int cardRadius: t.cardRadius
    readonly property int stepRadius: t.stepRadius
    readonly property int buttonRadius: t.buttonRadius
    readonly property int fieldRadius: t.fieldRadius
    readonly property int boxRadius: t.boxRadius
    readonly property int progressRadius: t.progressRadius
    readonly property int borderWidth: t.borderWidth
    readonly property int lineWidth: t.lineWidth

    // Fixed sizes.
    readonly property int windowMinWidth: t.windowMinWidth
    readonly property int windowMinHeight: t.windowMinHeight
    readonly property int resizeBorder: t.resizeBorder
    readonly property int titleBarHeight: t.titleBarHeight
    readonly property int titleBarPadding: t.titleBarPadding
    readonly property int titleShadowOffset: t.titleShadowOffset
    readonly property int titleShadowBlur: t.titleShadowBlur
    readonly property int windowButtonSize: t.windowButtonSize
    readonly property int windowButtonSpacing: t.windowButtonSpacing
    readonly property int windowIconSize: t.windowIconSize
    readonly property int sidebarWidth: t.sidebarWidth
    readonly property int sidebarInset: t.sidebarInset
    readonly property int sidebarTop: t.sidebarTop
    readonly property int sidebarSpacing: t.sidebarSpacing
    readonly property int logoSize: t.logoSize
    readonly property int logoGap: t.logoGap
    readonly property int stepWidth: t.stepWidth
    readonly property int stepHeight: t.stepHeight
    readonly property int stepPaddingLeft: t.stepPaddingLeft
    readonly property int stepPaddingRight: t.stepPaddingRight
    readonly property int footerHeight: t.footerHeight
    readonly property int navButtonWidth: t.navButtonWidth
    readonly property int navButtonHeight: t.navButtonHeight
    readonly property int navButtonSpacing: t.navButtonSpacing
    readonly property int navButtonMargin: t.navButtonMargin
    readonly property int browseWidth: t.browseWidth
    readonly property int resetWidth: t.resetWidth
    readonly property int secondaryButtonHeight: t.secondaryButtonHeight
    readonly property int fieldHeight: t.fieldHeight
    readonly property int fieldPadding: t.fieldPadding
    readonly property int fieldGap: t.fieldGap
    readonly property int checkRowHeight: t.checkRowHeight
    readonly property int checkBoxSize: t.checkBoxSize
    readonly property int checkLabelGap: t.checkLabelGap
    // How far the focus ring of a check box row stands clear of its box and label.
    readonly property int focusOutset: t.focusOutset
    readonly property int progressHeight: t.progressHeight
    readonly property int statusRowHeight: t.statusRowHeight
    readonly property int statusInset: t.statusInset
    // The status list's scroll bar handle, at rest and pressed (the colours
    // of the scroll bar the list had from Qt Quick Controls' Basic style).
    readonly property color scrollHandle: t.scrollHandle
    readonly property color scrollHandlePressed: t.scrollHandlePressed
    // The selection in the folder field.
    readonly property color textSelection: t.textSelection
    readonly property int componentRowHeight: t.componentRowHeight
    readonly property int pageInset: t.pageInset
    readonly property int pageSpacing: t.pageSpacing
    readonly property int headerSpacer: t.headerSpacer
    readonly property int cardPadding: t.cardPadding
    // Between the rows of each page's cards, and between the Preview page's two cards.
    readonly property int optionsRowSpacing: t.optionsRowSpacing
    readonly property int locationRowSpacing: t.locationRowSpacing
    readonly property int summaryRowSpacing: t.summaryRowSpacing
    readonly property int summaryCardGap: t.summaryCardGap
    readonly property int launchRowSpacing: t.launchRowSpacing
    readonly property int summaryGap: t.summaryGap

    // Vector check marks: points in their own view box, stroked white.
    readonly property var boxMark: glyph(t.boxMark)
    readonly property var stepMark: glyph(t.stepMark)

    // Motion, in milliseconds. The page fades use CSS's ease-in-out curve,
    // cubic-bezier(0.42, 0, 0.58, 1), which is not Qt's InOutCubic.
    readonly property int hoverDuration: t.hoverDuration
    readonly property int checkDuration: t.checkDuration
    readonly property int stepDuration: t.stepDuration
    readonly property int focusDuration: t.focusDuration
    readonly property int progressDuration: t.progressDuration
    readonly property int buttonDuration: t.buttonDuration
    readonly property int fadeInDuration: t.fadeInDuration
    readonly property int fadeInDelay: t.fadeInDelay
    readonly property int fadeOutDuration: t.fadeOutDuration
    // A spline's control points, then its end point.
    readonly property var fadeCurve: t.fadeCurve.concat([1, 1])
    readonly property real iconRestOpacity: t.iconRestOpacity
    readonly property real disabledRowOpacity: t.disabledRowOpacity

    // A check mark's view box with its points as QML points.
    function glyph(mark) {
        return { width: mark.width, height: mark.height, stroke: mark.stroke,
                 points: mark.points.map(point => Qt.point(point[0], point[1])) };
    }

    function firstInstalled(families) {
        const installed = Qt.fontFamilies();
        for (const family of families) {
            if (installed.indexOf(family) >= 0)
                return family;
        }
        return families[0];
    }
}
