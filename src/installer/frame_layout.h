#pragma once

#include <array>

#include "installer/design_tokens.h"
#include "installer/wizard_page.h"

namespace fenwix {

// A rectangle in the window's logical pixels, from its top-left corner.
struct RectF {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double right() const { return x + width; }
    double bottom() const { return y + height; }
    bool operator==(const RectF&) const = default;
};

// Where the window's frame puts each of its fixed elements, in window
// coordinates, for a window of the given logical size. Only the frame is
// fixed: the pages' contents follow from the heights of their texts.
struct FrameLayout {
    RectF title_bar;
    RectF title_text_area;  // the part of the bar left of the buttons, past the padding
    RectF minimize_button;
    RectF maximize_button;
    RectF close_button;
    // The icon inside each window button.
    RectF minimize_icon;
    RectF maximize_icon;
    RectF close_icon;
    RectF sidebar;
    RectF sidebar_edge;  // the one-pixel line along the sidebar's right edge
    RectF logo;
    std::array<RectF, WIZARD_PAGES.size()> step_rows;
    RectF page_area;     // the clipping area the pages fade in
    RectF page_content;  // a page inside its inset
    RectF footer;
    RectF footer_separator;
    RectF back_button;
    RectF next_button;
};

FrameLayout frame_layout(double window_width, double window_height, const DesignTokens& tokens = DESIGN_TOKENS);

}  // namespace fenwix
