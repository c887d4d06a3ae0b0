#pragma once

#include <cstddef>
#include <vector>

#include "installer/design_tokens.h"
#include "installer/frame_layout.h"

namespace fenwix {

// Where each page puts its parts, in window coordinates, from the page's
// content rectangle (FrameLayout::page_content) and the heights of its texts
// as the window's own text engine lays them out at the content's width: a
// page is a stack, so everything below a text follows from that text's height.
// Widths of texts that are not given are the window's own business too; the
// rectangles of such texts here span the width they may take.

// The header every page starts with, and where its own parts begin.
struct PageHeaderLayout {
    RectF title;
    RectF description;
    double items_top = 0;
};

PageHeaderLayout page_header_layout(const RectF& content, double title_height, double description_height,
                                    const DesignTokens& tokens = DESIGN_TOKENS);

// A check box row: the box, and the label's place after it.
struct CheckRowLayout {
    RectF row;
    RectF box;
    double label_x = 0;  // the label is centred in the row's height
};

struct WelcomeLayout {
    PageHeaderLayout header;
    RectF card;
    CheckRowLayout desktop_shortcut;
    CheckRowLayout start_menu;
};

WelcomeLayout welcome_layout(const PageHeaderLayout& header, const DesignTokens& tokens = DESIGN_TOKENS);

struct LocationTextHeights {
    double heading = 0;
    double explanation = 0;  // wrapped at the card's content width
};

struct LocationLayout {
    PageHeaderLayout header;
    RectF card;
    RectF heading;
    RectF explanation;
    RectF folder_field;
    RectF browse_button;
    RectF space_row;  // the space text sits at its left end, centred in its height
    RectF reset_button;
};

LocationLayout location_layout(const PageHeaderLayout& header, const LocationTextHeights& heights,
                               const DesignTokens& tokens = DESIGN_TOKENS);

struct PreviewTextHeights {
    double summary_row = 0;  // one line of the body style
    double heading = 0;
    double total_row = 0;
};

struct PreviewLayout {
    PageHeaderLayout header;
    RectF options_card;
    RectF folder_row;
    RectF desktop_row;
    RectF start_menu_row;
    RectF components_card;
    RectF components_heading;
    std::vector<RectF> component_rows;
    RectF separator;
    RectF total_row;
};

PreviewLayout preview_layout(const PageHeaderLayout& header, const PreviewTextHeights& heights,
                             std::size_t component_count, const DesignTokens& tokens = DESIGN_TOKENS);

struct InstallationLayout {
    PageHeaderLayout header;
    RectF progress_track;
    RectF percent_text;  // right-aligned in it
    RectF log_box;       // down to the content's bottom
    RectF status_list;   // inside the log box's inset
};

InstallationLayout installation_layout(const PageHeaderLayout& header, const RectF& content, double percent_height,
                                       const DesignTokens& tokens = DESIGN_TOKENS);

struct FinishedTextHeights {
    double failure_details = 0;  // wrapped at the content width
    double launch_note = 0;
};

// Parts the outcome leaves out have no size and take no room.
struct FinishedLayout {
    PageHeaderLayout header;
    RectF failure_details;
    RectF launch_card;
    CheckRowLayout launch;
    RectF launch_note;
};

FinishedLayout finished_layout(const PageHeaderLayout& header, const FinishedTextHeights& heights,
                               bool failure_details_shown, bool launch_card_shown, bool launch_note_shown,
                               const DesignTokens& tokens = DESIGN_TOKENS);

}  // namespace fenwix
