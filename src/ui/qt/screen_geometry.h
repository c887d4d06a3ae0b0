#pragma once

#include <cmath>
#include <cstdint>

#include "integration/window_placement.h"

namespace fenwix::ui {

// A screen as Qt reports it: QScreen::geometry() and devicePixelRatio().
struct ScreenGeometry {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    double scale = 1.0;
};

// Qt keeps a screen's top-left corner in the system's own pixels, so that
// screens with different scale factors still tile the desktop without gaps or
// overlaps, and gives only its size in scaled pixels. The physical rectangle
// therefore scales the size and keeps the corner. (Scaling the corner as well
// moves every screen right of or below a scaled one.) A fractional scale can
// leave the size one pixel off the system's, as Qt rounded it on the way in.
inline Display physical_display(const ScreenGeometry& screen, bool primary) {
    return Display{static_cast<std::int32_t>(screen.x), static_cast<std::int32_t>(screen.y),
                   static_cast<std::uint32_t>(std::lround(screen.width * screen.scale)),
                   static_cast<std::uint32_t>(std::lround(screen.height * screen.scale)), primary};
}

}  // namespace fenwix::ui
