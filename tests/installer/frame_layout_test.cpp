/*
 * Pins the numbers the installer window is drawn from: colours, rectangles, the shadow under the
 * title bar and the gradient along a button's edge. A single call turns a window size into a full
 * set of rectangles, which is checked value by value at the opening size and by differences at a
 * larger one. The shadow is compared with its exact integral, the gradient at its ends, middle and
 * beyond. The tests share no state, so they can run in any order.
 */
#include "installer/frame_layout.h"

#include <gtest/gtest.h>

#include <cmath>

namespace fenwix {
namespace {

TEST(DesignTokensTest, ColoursAreReadWithTheAlphaLast) {
    EXPECT_EQ(rgba(0xffffff0c), (Rgba{0xff, 0xff, 0xff, 0x0c}));
    EXPECT_EQ(rgba(0x15151aed), (Rgba{0x15, 0x15, 0x1a, 0xed}));
    // Six digits carry no alpha, so rgb() fills in 0xff, fully opaque.
    EXPECT_EQ(rgb(0x121216), (Rgba{0x12, 0x12, 0x16, 0xff}));
    EXPECT_EQ(DESIGN_TOKENS.palette.field, (Rgba{0x0d, 0x0d, 0x11, 0xcc}));
    // The minimum size is written down twice, as tokens and as window constants; a change to one
    // has to be made to the other.
    EXPECT_EQ(DESIGN_TOKENS.sizes.window_min_width, WINDOW_WIDTH);
    EXPECT_EQ(DESIGN_TOKENS.sizes.window_min_height, WINDOW_HEIGHT);
}

// The frame at its opening size, in the window coordinates its tests and the
// end-to-end checks click at.
TEST(FrameLayoutTest, PlacesTheFrameOfAWindowAtItsOpeningSize) {
    const FrameLayout layout = frame_layout(850, 580);
    struct Case {
        const char* name;
        RectF actual;
        RectF expected;
    };
    // The numbers hang together: close sits at 850 - 16 - 34 = 800, next at 850 - 24 - 108 = 718,
    // and the page content is the page area inset by 28 on each side (630 - 56 = 574). Step rows
    // are 44 apart, so the fifth starts at 166 + 4 * 44 = 342.
    const Case cases[] = {
        {"title bar", layout.title_bar, {0, 0, 850, 50}},
        {"title text", layout.title_text_area, {16, 0, 700, 50}},
        {"minimize", layout.minimize_button, {716, 8, 34, 34}},
        {"maximize", layout.maximize_button, {758, 8, 34, 34}},
        {"close", layout.close_button, {800, 8, 34, 34}},
        {"minimize icon", layout.minimize_icon, {722, 14, 22, 22}},
        {"close icon", layout.close_icon, {806, 14, 22, 22}},
        {"sidebar", layout.sidebar, {0, 50, 220, 530}},
        {"sidebar edge", layout.sidebar_edge, {219, 50, 1, 530}},
        {"logo", layout.logo, {82, 78, 56, 56}},
        {"first step", layout.step_rows[0], {16, 166, 188, 40}},
        {"last step", layout.step_rows[4], {16, 342, 188, 40}},
        {"page area", layout.page_area, {220, 50, 630, 466}},
        {"page content", layout.page_content, {248, 78, 574, 410}},
        {"footer", layout.footer, {220, 516, 630, 64}},
        {"footer separator", layout.footer_separator, {220, 516, 630, 1}},
        {"back", layout.back_button, {598, 530, 108, 36}},
        {"next", layout.next_button, {718, 530, 108, 36}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.actual, c.expected) << c.name << ": " << c.actual.x << "," << c.actual.y << " " << c.actual.width
                                        << "x" << c.actual.height;
    }
}

// Maximized, the right-hand and bottom parts follow the window's edges while
// the sidebar and the title bar keep their size.
TEST(FrameLayoutTest, AWiderWindowMovesWhatHangsOnItsRightAndBottomEdges) {
    const FrameLayout small = frame_layout(850, 580);
    const FrameLayout large = frame_layout(1920, 1040);
    // The window grows by 1920 - 850 = 1070 across and 1040 - 580 = 460 down, and parts tied to
    // those edges must move or stretch by exactly that much.
    EXPECT_EQ(large.close_button.x - small.close_button.x, 1070);
    EXPECT_EQ(large.next_button.x - small.next_button.x, 1070);
    EXPECT_EQ(large.next_button.y - small.next_button.y, 460);
    EXPECT_EQ(large.page_content.width - small.page_content.width, 1070);
    EXPECT_EQ(large.page_content.height - small.page_content.height, 460);
    EXPECT_EQ(large.sidebar.width, 220);
    EXPECT_EQ(large.title_bar.height, 50);
    EXPECT_EQ(large.step_rows[2], small.step_rows[2]);
    EXPECT_EQ(large.logo, small.logo);
}

// The shadow: offset 4, blur 15 (a deviation of 7.5) under a bar 50 high.
TEST(FrameLayoutTest, TheTitleShadowIsTheBlurredBarMovedDown) {
    // Rows are sampled at their centres, so 27 rows end at depth 26.5, the last depth tried below.
    EXPECT_EQ(title_shadow_rows(), 27);
    for (const double depth : {0.5, 4.0, 10.5, 26.5}) {
        // A blurred bar is the difference of two error functions, one for each edge. Measured from
        // the bar's unshifted bottom, the moved edges lie at 4 and 4 - 50 = -46. At depth 4 the
        // first term is 0 and the second almost -1, which gives 0.5.
        const double exact = 0.5 * (std::erf((4.0 - depth) / (7.5 * std::sqrt(2.0))) -
                                    std::erf((4.0 - 50.0 - depth) / (7.5 * std::sqrt(2.0))));
        EXPECT_NEAR(title_shadow_coverage(depth), exact, 3e-7) << depth;
    }
    // Right under the offset half the bar's shadow falls; it fades with depth.
    EXPECT_NEAR(title_shadow_coverage(4.0), 0.5, 1e-6);
    EXPECT_GT(title_shadow_coverage(0.5), title_shadow_coverage(10.5));
    EXPECT_LT(title_shadow_coverage(26.5), 0.003);
}

TEST(FrameLayoutTest, TheEdgeGradientRunsFromTheTopLeftToTheBottomRightCorner) {
    // The distance is divided by width plus height, 108 + 36 = 144, so 72 gives 0.5. Results are
    // held to 0 to 1: -3 gives 0 and 150 gives 1.
    EXPECT_EQ(edge_gradient_position(0, 108, 36), 0.0);
    EXPECT_EQ(edge_gradient_position(72, 108, 36), 0.5);
    EXPECT_EQ(edge_gradient_position(144, 108, 36), 1.0);
    EXPECT_EQ(edge_gradient_position(-3, 108, 36), 0.0);
    EXPECT_EQ(edge_gradient_position(150, 108, 36), 1.0);
    // A rectangle with no size does not divide by zero.
    EXPECT_EQ(edge_gradient_position(0.5, 0, 0), 0.5);
}

}  // namespace
}  // namespace fenwix
