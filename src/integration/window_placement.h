#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace fenwix {

inline constexpr std::string_view MODULE_DISPLAY = "shared::display";

// Keep at least this much of the window (logical pixels) on the displays while dragging.
inline constexpr float DRAG_MARGIN = 40.0f;

struct Display {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool primary = false;
};

struct PhysicalPosition {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const PhysicalPosition&) const = default;
};

struct PhysicalSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const PhysicalSize&) const = default;
};

struct LogicalPosition {
    float x = 0;
    float y = 0;
    bool operator==(const LogicalPosition&) const = default;
};

// The display enumeration service: every display in physical pixels, or the
// service's error text.
using DisplayList = std::function<std::expected<std::vector<Display>, std::string>()>;
using Sleep = std::function<void(std::chrono::milliseconds)>;

// The primary display. A display list that is not ready yet is asked again:
// ten attempts, 50 ms apart; without a primary display the first one is used.
std::expected<Display, std::string> get_monitor_size(const DisplayList& displays, const Sleep& sleep);

// Where a window of `window` physical size sits centred on the primary display.
std::expected<PhysicalPosition, std::string> center_window(const DisplayList& displays, const Sleep& sleep,
                                                            PhysicalSize window);

// The new logical window position for a drag by `offset` (logical pixels),
// kept reachable on the union of all displays.
LogicalPosition compute_drag_position(const DisplayList& displays, float scale, PhysicalPosition position,
                                      PhysicalSize size, LogicalPosition offset);

}  // namespace fenwix
