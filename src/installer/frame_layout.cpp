#include "installer/frame_layout.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace fenwix {
namespace {

// The normal distribution's cumulative function, through Abramowitz and
// Stegun 7.1.26 (erf within 1.5e-7).
double normal_cdf(double z) {
    const double x = std::abs(z) / std::numbers::sqrt2;
    const double t = 1 / (1 + 0.3275911 * x);
    const double poly =
        t * (0.254829592 + t * (-0.284496736 + t * (1.421413741 + t * (-1.453152027 + t * 1.061405429))));
    const double erf = 1 - poly * std::exp(-x * x);
    return z >= 0 ? (1 + erf) / 2 : (1 - erf) / 2;
}

// A square of `side` centred in `outer`.
RectF centred(const RectF& outer, double side) {
    return {outer.x + (outer.width - side) / 2, outer.y + (outer.height - side) / 2, side, side};
}

}  // namespace

FrameLayout frame_layout(double window_width, double window_height, const DesignTokens& tokens) {
    const Sizes& s = tokens.sizes;
    FrameLayout layout;

    // The title bar: the title at the left, the three buttons in a row at the right.
    layout.title_bar = {0, 0, window_width, static_cast<double>(s.title_bar_height)};
    const double button_y = (s.title_bar_height - s.window_button) / 2.0;
    const double close_x = window_width - s.title_bar_padding - s.window_button;
    const double maximize_x = close_x - s.window_button_spacing - s.window_button;
    const double minimize_x = maximize_x - s.window_button_spacing - s.window_button;
    layout.close_button = {close_x, button_y, double(s.window_button), double(s.window_button)};
    layout.maximize_button = {maximize_x, button_y, double(s.window_button), double(s.window_button)};
    layout.minimize_button = {minimize_x, button_y, double(s.window_button), double(s.window_button)};
    layout.close_icon = centred(layout.close_button, s.window_icon);
    layout.maximize_icon = centred(layout.maximize_button, s.window_icon);
    layout.minimize_icon = centred(layout.minimize_button, s.window_icon);
    layout.title_text_area = {double(s.title_bar_padding), 0, minimize_x - s.title_bar_padding,
                              double(s.title_bar_height)};

    // The body below the bar: the sidebar, and the page column beside it.
    const double body_top = s.title_bar_height;
    const double body_height = window_height - body_top;
    layout.sidebar = {0, body_top, double(s.sidebar_width), body_height};
    layout.sidebar_edge = {double(s.sidebar_width - tokens.radii.line_width), body_top,
                           double(tokens.radii.line_width), body_height};
    // The sidebar's stack: the logo centred, a gap, then the steps, all
    // `sidebar_spacing` apart.
    const double stack_x = s.sidebar_inset;
    const double stack_y = body_top + s.sidebar_top;
    layout.logo = {stack_x + (s.step_width - s.logo) / 2.0, stack_y, double(s.logo), double(s.logo)};
    double row_y = stack_y + s.logo + s.sidebar_spacing + s.logo_gap + s.sidebar_spacing;
    for (RectF& row : layout.step_rows) {
        row = {stack_x, row_y, double(s.step_width), double(s.step_height)};
        row_y += s.step_height + s.sidebar_spacing;
    }

    const double column_x = s.sidebar_width;
    const double column_width = window_width - column_x;
    layout.footer = {column_x, window_height - s.footer_height, column_width, double(s.footer_height)};
    layout.footer_separator = {column_x, layout.footer.y, column_width, double(tokens.radii.line_width)};
    layout.page_area = {column_x, body_top, column_width, layout.footer.y - body_top};
    layout.page_content = {layout.page_area.x + s.page_inset, layout.page_area.y + s.page_inset,
                           layout.page_area.width - 2.0 * s.page_inset, layout.page_area.height - 2.0 * s.page_inset};

    // Back and Next at the footer's right end, centred in its height.
    const double nav_y = layout.footer.y + (s.footer_height - s.nav_button_height) / 2.0;
    const double next_x = window_width - s.nav_button_margin - s.nav_button_width;
    const double back_x = next_x - s.nav_button_spacing - s.nav_button_width;
    layout.next_button = {next_x, nav_y, double(s.nav_button_width), double(s.nav_button_height)};
    layout.back_button = {back_x, nav_y, double(s.nav_button_width), double(s.nav_button_height)};
    return layout;
}

double title_shadow_coverage(double depth, const DesignTokens& tokens) {
    const double offset = tokens.sizes.title_shadow_offset;
    const double deviation = tokens.sizes.title_shadow_blur / 2.0;
    const double bar = tokens.sizes.title_bar_height;
    return normal_cdf((offset - depth) / deviation) - normal_cdf((offset - bar - depth) / deviation);
}

int title_shadow_rows(const DesignTokens& tokens) {
    // Three deviations below the offset, the shadow has faded to nothing.
    const double deviation = tokens.sizes.title_shadow_blur / 2.0;
    return static_cast<int>(std::ceil(tokens.sizes.title_shadow_offset + 3 * deviation));
}

double edge_gradient_position(double distance, double width, double height) {
    return std::clamp(distance / std::max(1.0, width + height), 0.0, 1.0);
}

}  // namespace fenwix
