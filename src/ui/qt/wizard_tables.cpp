/*
 * Serves the wizard's page rules, texts and design values to the QML as Qt types. The small
 * helpers at the top turn plain C++ text, page indexes, colours and check mark shapes into values
 * the QML can use. The page methods hold no state: the QML passes in the current page and the
 * install flags, and the answer comes from the shared functions and constants of the installer
 * headers. The token table works the same way from one constant, which it flattens into a single
 * map. A rule or a size is therefore changed in the installer's tables, while a name seen by the
 * QML is changed here.
 */
#include "ui/qt/wizard_tables.h"

#include <QColor>
#include <QVariantList>

#include <string_view>

#include "installer/design_tokens.h"
#include "installer/frame_layout.h"
#include "installer/wizard_pages.h"

namespace fenwix::ui {
namespace {

// The length goes along because a string_view need not end in a null byte. fromUtf8 copies the
// characters, so the argument may be a temporary that dies at the end of the calling statement.
QString q(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The index must be the numeric value of a WizardPage. The cast checks nothing and hands any other
// number on to the page functions as it is.
WizardPage page_at(int index) { return static_cast<WizardPage>(index); }

// Alpha goes last here, unlike in Qt's "#AARRGGBB" colour strings, where it comes first.
QColor colour(const Rgba& c) { return QColor(c.r, c.g, c.b, c.a); }

QVariantMap mark(const CheckMarkShape& shape) {
    QVariantList points;
    for (const PointF& point : shape.points) {
        // The inner list is wrapped in a QVariant so that it is added as one element. Streaming a
        // bare QVariantList would append its contents instead: the points (1, 2) and (3, 4) would
        // arrive as [1, 2, 3, 4] rather than [[1, 2], [3, 4]].
        points << QVariant(QVariantList{point.x, point.y});
    }
    return {{"width", shape.width}, {"height", shape.height}, {"stroke", shape.stroke}, {"points", points}};
}

}  // namespace

// Declared CONSTANT like the other properties here, so QML bindings get no change signal: the
// result must stay the same for the life of the object.
QString QmlWizardPages::windowTitle() const { return q(WINDOW_TITLE); }
int QmlWizardPages::windowWidth() const { return WINDOW_WIDTH; }
int QmlWizardPages::windowHeight() const { return WINDOW_HEIGHT; }

QStringList QmlWizardPages::stepNames() const {
    QStringList names;
    // A name's position in the list matches the index that page_at() takes only while WIZARD_PAGES
    // holds the pages in the order of their enum values, starting at zero.
    for (const WizardPage page : WIZARD_PAGES) {
        // The step name is read for a successful install, so it cannot follow the outcome.
        names << q(page_text(page, true).step_name);
    }
    return names;
}

QVariantMap QmlWizardPages::text() const {
    using namespace wizard_text;
    // The keys are looked up by name at run time. A key renamed here without its use in the QML
    // still compiles, and the QML then reads undefined.
    return {
        {"minimize", q(MINIMIZE)},
        {"maximize", q(MAXIMIZE)},
        {"restore", q(RESTORE)},
        {"close", q(CLOSE)},
        {"desktopShortcut", q(DESKTOP_SHORTCUT)},
        {"startMenu", q(START_MENU)},
        {"folderHeading", q(FOLDER_HEADING)},
        {"folderExplanation", q(FOLDER_EXPLANATION)},
        {"browse", q(BROWSE)},
        {"resetToDefault", q(RESET_TO_DEFAULT)},
        {"componentsHeading", q(COMPONENTS_HEADING)},
        {"total", q(TOTAL)},
        {"launch", q(LAUNCH)},
        {"launchNote", q(LAUNCH_NOTE)},
        {"stepList", q(STEP_LIST)},
        {"stepCurrent", q(STEP_CURRENT)},
        {"stepDone", q(STEP_DONE)},
        {"progressBar", q(PROGRESS_BAR)},
        {"statusList", q(STATUS_LIST)},
    };
}

// Takes no outcome, unlike description(): the title shown is the one for success even after a
// failed install.
QString QmlWizardPages::title(int page) const { return q(page_text(page_at(page), true).title); }

QString QmlWizardPages::description(int page, bool installSucceeded) const {
    return q(page_text(page_at(page), installSucceeded).description);
}

bool QmlWizardPages::stepCurrent(int step, int currentPage) const {
    // Both install flags are fixed at false, so the highlighted step depends on the two page
    // indexes alone.
    return step_state(page_at(step), page_at(currentPage), false, false).current;
}

bool QmlWizardPages::stepDone(int step, int currentPage, bool installFinished, bool installSucceeded) const {
    return step_state(page_at(step), page_at(currentPage), installFinished, installSucceeded).done;
}

// The back button's label and state, and the next button's label, are asked for with the install
// unfinished. Only nextEnabled() passes the real flag, so a rule that makes one of the others
// depend on it needs a new parameter here and in the QML calls.
QString QmlWizardPages::backLabel(int page) const { return q(navigation_state(page_at(page), false).back_label); }
bool QmlWizardPages::backEnabled(int page) const { return navigation_state(page_at(page), false).back_enabled; }
QString QmlWizardPages::nextLabel(int page) const { return q(navigation_state(page_at(page), false).next_label); }

bool QmlWizardPages::nextEnabled(int page, bool installFinished) const {
    return navigation_state(page_at(page), installFinished).next_enabled;
}

// Fraction, percentage and text start from the same raw progress value, so none of them builds on
// another's rounding.
double QmlWizardPages::progressFraction(float installProgress) const { return progress_fraction(installProgress); }
int QmlWizardPages::progressPercent(float installProgress) const { return progress_percent(installProgress); }
QString QmlWizardPages::progressText(float installProgress) const { return q(progress_text(installProgress)); }

double QmlWizardPages::statusListOffset(double visibleHeight, int lineCount) const {
    return status_list_offset(visibleHeight, lineCount);
}

QString QmlWizardPages::desktopShortcutSummary(bool unavailable, bool createDesktopShortcut) const {
    return q(desktop_shortcut_summary(unavailable, createDesktopShortcut));
}

QString QmlWizardPages::startMenuSummary(bool addToStartMenu) const { return q(start_menu_summary(addToStartMenu)); }

QString QmlWizardPages::spaceText(const QString& requiredSpace, const QString& availableSpace) const {
    // The converted strings are temporaries that live until the end of this statement, by which
    // time q() has made its own copy of the result.
    return q(space_text(requiredSpace.toStdString(), availableSpace.toStdString()));
}

bool QmlWizardPages::failureDetailsShown(bool installSucceeded, const QString& installError) const {
    // The launch choice is fixed at false because this answer is asked for without it. The two
    // methods below likewise leave out the error text.
    return finish_state(installSucceeded, installError.toStdString(), false).failure_details_shown;
}

bool QmlWizardPages::launchCardShown(bool installSucceeded) const {
    return finish_state(installSucceeded, {}, false).launch_card_shown;
}

bool QmlWizardPages::launchNoteShown(bool installSucceeded, bool launchAfterInstall) const {
    return finish_state(installSucceeded, {}, launchAfterInstall).launch_note_shown;
}

// Builds the whole map anew on each call, so code that needs many values does better to keep the
// result than to call again.
QVariantMap QmlDesignTokens::values() const {
    const DesignTokens& t = DESIGN_TOKENS;
    const Palette& p = t.palette;
    const TypeScale& type = t.type;
    const Radii& r = t.radii;
    const Sizes& s = t.sizes;
    const Motion& m = t.motion;
    // A plain list, which reaches the QML as a JavaScript array.
    QVariantList families;
    for (const std::string_view family : type.families) {
        families << q(family);
    }
    // Keys must be unique: QVariantMap keeps one entry per key, and a later duplicate replaces the
    // earlier one. Some keys differ from their fields, such as windowButtonSize from
    // window_button. Text styles are exported in part: total has only a weight, while body, small
    // and stepName have only a size. Durations are taken from fields in milliseconds, and
    // fadeCurve is x1, y1, x2, y2 in that order, without an end point.
    return {
        // Palette.
        {"panel", colour(p.panel)},
        {"titleBar", colour(p.title_bar)},
        {"titleShadow", colour(p.title_shadow)},
        {"sidebar", colour(p.sidebar)},
        {"textPrimary", colour(p.text_primary)},
        {"textSecondary", colour(p.text_secondary)},
        {"textDisabled", colour(p.text_disabled)},
        {"note", colour(p.note)},
        {"error", colour(p.error)},
        {"hairline", colour(p.hairline)},
        {"faint", colour(p.faint)},
        {"hover", colour(p.hover)},
        {"hoverStrong", colour(p.hover_strong)},
        {"track", colour(p.track)},
        {"selected", colour(p.selected)},
        {"stepBorder", colour(p.step_border)},
        {"edgeLight", colour(p.edge_light)},
        {"boxBorder", colour(p.box_border)},
        {"boxBorderChecked", colour(p.box_border_checked)},
        {"field", colour(p.field)},
        {"cardTop", colour(p.card_top)},
        {"cardBottom", colour(p.card_bottom)},
        {"edgeStart", colour(p.edge_start)},
        {"edgeEnd", colour(p.edge_end)},
        {"textSelection", colour(p.text_selection)},
        {"scrollHandle", colour(p.scroll_handle)},
        {"scrollHandlePressed", colour(p.scroll_handle_pressed)},
        // Type.
        {"fontFamilies", families},
        {"pageTitleSize", type.page_title.size},
        {"pageTitleWeight", type.page_title.weight},
        {"windowTitleSize", type.window_title.size},
        {"windowTitleWeight", type.window_title.weight},
        {"headingSize", type.heading.size},
        {"headingWeight", type.heading.weight},
        {"stepNameSize", type.step_name.size},
        {"bodySize", type.body.size},
        {"buttonSize", type.button.size},
        {"buttonWeight", type.button.weight},
        {"totalWeight", type.total.weight},
        {"smallSize", type.small.size},
        // Radii and lines.
        {"cardRadius", r.card},
        {"stepRadius", r.step},
        {"buttonRadius", r.button},
        {"fieldRadius", r.field},
        {"boxRadius", r.box},
        {"progressRadius", r.progress},
        {"borderWidth", r.border_width},
        {"lineWidth", r.line_width},
        // Fixed sizes.
        {"windowMinWidth", s.window_min_width},
        {"windowMinHeight", s.window_min_height},
        {"resizeBorder", s.resize_border},
        {"titleBarHeight", s.title_bar_height},
        {"titleBarPadding", s.title_bar_padding},
        {"titleShadowOffset", s.title_shadow_offset},
        {"titleShadowBlur", s.title_shadow_blur},
        {"windowButtonSize", s.window_button},
        {"windowButtonSpacing", s.window_button_spacing},
        {"windowIconSize", s.window_icon},
        {"sidebarWidth", s.sidebar_width},
        {"sidebarInset", s.sidebar_inset},
        {"sidebarTop", s.sidebar_top},
        {"sidebarSpacing", s.sidebar_spacing},
        {"logoSize", s.logo},
        {"logoGap", s.logo_gap},
        {"stepWidth", s.step_width},
        {"stepHeight", s.step_height},
        {"stepPaddingLeft", s.step_padding_left},
        {"stepPaddingRight", s.step_padding_right},
        {"footerHeight", s.footer_height},
        {"navButtonWidth", s.nav_button_width},
        {"navButtonHeight", s.nav_button_height},
        {"navButtonSpacing", s.nav_button_spacing},
        {"navButtonMargin", s.nav_button_margin},
        {"browseWidth", s.browse_width},
        {"resetWidth", s.reset_width},
        {"secondaryButtonHeight", s.secondary_button_height},
        {"fieldHeight", s.field_height},
        {"fieldPadding", s.field_padding},
        {"fieldGap", s.field_gap},
        {"checkRowHeight", s.check_row_height},
        {"checkBoxSize", s.check_box},
        {"checkLabelGap", s.check_label_gap},
        {"focusOutset", s.focus_outset},
        {"progressHeight", s.progress_height},
        {"statusRowHeight", s.status_row_height},
        {"statusInset", s.status_inset},
        {"componentRowHeight", s.component_row_height},
        {"pageInset", s.page_inset},
        {"pageSpacing", s.page_spacing},
        {"headerSpacer", s.header_spacer},
        {"cardPadding", s.card_padding},
        {"optionsRowSpacing", s.options_row_spacing},
        {"locationRowSpacing", s.location_row_spacing},
        {"summaryRowSpacing", s.summary_row_spacing},
        {"summaryCardGap", s.summary_card_gap},
        {"launchRowSpacing", s.launch_row_spacing},
        {"summaryGap", s.summary_gap},
        // Check marks.
        {"boxMark", mark(t.marks.box)},
        {"stepMark", mark(t.marks.step)},
        // Motion.
        {"hoverDuration", m.hover_ms},
        {"checkDuration", m.check_ms},
        {"stepDuration", m.step_ms},
        {"focusDuration", m.focus_ms},
        {"progressDuration", m.progress_ms},
        {"buttonDuration", m.button_ms},
        {"fadeInDuration", m.fade_in_ms},
        {"fadeInDelay", m.fade_in_delay_ms},
        {"fadeOutDuration", m.fade_out_ms},
        {"fadeCurve", QVariantList{m.fade_curve.x1, m.fade_curve.y1, m.fade_curve.x2, m.fade_curve.y2}},
        {"iconRestOpacity", m.icon_rest_opacity},
        {"disabledRowOpacity", m.disabled_row_opacity},
    };
}

double QmlDesignTokens::titleShadowCoverage(double depth) const { return title_shadow_coverage(depth); }
int QmlDesignTokens::titleShadowRows() const { return title_shadow_rows(); }

// The size comes in with the call instead of from the tokens, so the caller has to ask again when
// its width or height changes.
double QmlDesignTokens::edgeGradientPosition(double distance, double width, double height) const {
    return edge_gradient_position(distance, width, height);
}

}  // namespace fenwix::ui
