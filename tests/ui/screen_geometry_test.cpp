#include "ui/qt/screen_geometry.h"

#include <gtest/gtest.h>

#include <vector>

namespace fenwix {

// Found by argument-dependent lookup, so beside Display itself.
static bool operator==(const Display& a, const Display& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height && a.primary == b.primary;
}

[[maybe_unused]] static void PrintTo(const Display& d, std::ostream* out) {
    *out << "{" << d.x << ", " << d.y << ", " << d.width << "x" << d.height << (d.primary ? ", primary}" : "}");
}

namespace ui {
namespace {

// Each layout is what Qt reports for a set of monitors whose real (physical)
// rectangles are known: the corner as the system has it, the size divided by
// the monitor's scale.
TEST(PhysicalDisplay, GivesEachScreensRealRectangleWithMixedScaleFactors) {
    struct Layout {
        const char* name;
        std::vector<ScreenGeometry> qt;
        std::vector<Display> physical;
    };
    const Layout layouts[] = {
        {"one screen at 100 %", {{0, 0, 1920, 1080, 1.0}}, {{0, 0, 1920, 1080, true}}},
        {"one screen at 150 %", {{0, 0, 1280, 720, 1.5}}, {{0, 0, 1920, 1080, true}}},
        {"100 % primary, 150 % to its right",
         {{0, 0, 1920, 1080, 1.0}, {1920, 0, 2560, 1440, 1.5}},
         {{0, 0, 1920, 1080, true}, {1920, 0, 3840, 2160, false}}},
        {"200 % primary, 100 % to its right",
         {{0, 0, 1920, 1080, 2.0}, {3840, 0, 1920, 1200, 1.0}},
         {{0, 0, 3840, 2160, true}, {3840, 0, 1920, 1200, false}}},
        {"125 % primary, 200 % to its left and a bit higher",
         {{0, 0, 1536, 864, 1.25}, {-2560, -200, 1280, 720, 2.0}},
         {{0, 0, 1920, 1080, true}, {-2560, -200, 2560, 1440, false}}},
        {"100 % primary, 175 % below it",
         {{0, 0, 2560, 1440, 1.0}, {0, 1440, 2194, 1234, 1.75}},
         {{0, 0, 2560, 1440, true}, {0, 1440, 3840, 2160, false}}},
    };
    for (const Layout& layout : layouts) {
        std::vector<Display> converted;
        for (std::size_t i = 0; i < layout.qt.size(); ++i) {
            converted.push_back(physical_display(layout.qt[i], i == 0));
        }
        EXPECT_EQ(converted, layout.physical) << layout.name;
    }
}

// Side by side screens must still touch after the conversion: a drag towards
// the second screen may not meet a gap or land inside the first.
TEST(PhysicalDisplay, ScreensThatTouchStillTouch) {
    const Display left = physical_display({0, 0, 1920, 1080, 1.0}, true);
    const Display right = physical_display({1920, 0, 2560, 1440, 1.5}, false);
    EXPECT_EQ(left.x + static_cast<std::int32_t>(left.width), right.x);
    const Display top = physical_display({0, 0, 1280, 720, 2.0}, true);
    const Display below = physical_display({0, 1440, 2560, 1440, 1.0}, false);
    EXPECT_EQ(top.y + static_cast<std::int32_t>(top.height), below.y);
}

}  // namespace
}  // namespace ui
}  // namespace fenwix
