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

// The title bar's drop shadow on the body below it. The bar spans the whole
// window, so its blurred shadow changes only downwards: the pixel row whose
// centre lies `depth` pixels below the bar gets the shadow colour with its
// alpha times this share, the Gaussian-blurred coverage of the bar moved down
// by the offset (a CSS blur radius is twice the Gaussian's deviation).
double title_shadow_coverage(double depth, const DesignTokens& tokens = DESIGN_TOKENS);
// How many pixel rows below the bar the shadow is drawn on.
int title_shadow_rows(const DesignTokens& tokens = DESIGN_TOKENS);

// Where a point lies in the 135-degree edge gradient of a width-by-height
// rectangle, as CSS lays that gradient out: 0 (edge_start) at the top-left
// corner to 1 (edge_end) at the bottom-right one, for the point's
// distance = x + y from the top-left corner.
double edge_gradient_position(double distance, double width, double height);

}  // namespace fenwix
