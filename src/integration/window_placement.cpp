#include "integration/window_placement.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/log.h"

namespace fenwix {

std::expected<Display, std::string> get_monitor_size(const DisplayList& displays, const Sleep& sleep) {
    constexpr int attempts = 10;
    std::string last_error;
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        if (auto list = displays(); !list) {
            last_error = "Failed to get monitor information: " + list.error();
        } else {
            const auto primary = std::ranges::find_if(*list, &Display::primary);
            if (primary != list->end()) {
                if (attempt >= 2) {
                    log::info(MODULE_DISPLAY, "get_monitor_size: primary monitor found on attempt {}", attempt);
                }
                return *primary;
            }
            if (attempt < attempts) {
                log::info(MODULE_DISPLAY, "get_monitor_size: primary monitor not found after {} attempts.", attempt);
            } else if (!list->empty()) {
                log::warn(MODULE_DISPLAY, "get_monitor_size: no primary monitor found, falling back to the first display");
                return list->front();
            } else {
                last_error = "No displays were reported by the system";
            }
        }
        if (attempt < attempts) {
            sleep(std::chrono::milliseconds(50));
        }
    }
    return std::unexpected(last_error);
}

std::expected<PhysicalPosition, std::string> center_window(const DisplayList& displays, const Sleep& sleep,
                                                            PhysicalSize window) {
    auto display = get_monitor_size(displays, sleep);
    if (!display) {
        return std::unexpected("Could not get monitor size: " + display.error());
    }
    // 32-bit arithmetic as the window system does it; a window larger than the
    // display is aligned with its top-left corner.
    const auto centred = [](std::int32_t origin, std::uint32_t extent, std::uint32_t length) {
        const auto free_space = static_cast<std::int32_t>(extent - length);
        return std::max(origin, static_cast<std::int32_t>(origin + free_space / 2));
    };
    return PhysicalPosition{centred(display->x, display->width, window.width),
                            centred(display->y, display->height, window.height)};
}

LogicalPosition compute_drag_position(const DisplayList& displays, float scale, PhysicalPosition position,
                                      PhysicalSize size, LogicalPosition offset) {
    const LogicalPosition current{static_cast<float>(position.x) / scale, static_cast<float>(position.y) / scale};
    LogicalPosition result{current.x + offset.x, current.y + offset.y};

    if (auto list = displays(); !list) {
        log::warn(MODULE_DISPLAY, "Could not query displays during drag: {}", list.error());
    } else if (list->empty()) {
        log::warn(MODULE_DISPLAY, "The display enumeration returned no displays during the drag");
    } else {
        // The window's position is logical, so the union is made logical too:
        // each display keeps its corner, which Qt gives in the system's
        // pixels, and takes its size at the window's scale. Compared with the
        // physical sizes, at 200 % the window could be dragged down until
        // only a sliver of its title bar showed.
        std::int32_t left = std::numeric_limits<std::int32_t>::max();
        std::int32_t top = std::numeric_limits<std::int32_t>::max();
        float right = -std::numeric_limits<float>::infinity();
        float bottom = -std::numeric_limits<float>::infinity();
        for (const Display& d : *list) {
            left = std::min(left, d.x);
            top = std::min(top, d.y);
            right = std::max(right, static_cast<float>(d.x) + static_cast<float>(d.width) / scale);
            bottom = std::max(bottom, static_cast<float>(d.y) + static_cast<float>(d.height) / scale);
        }
        // Not std::clamp: a union narrower than the margins gives a lower bound
        // above the upper one, and then the lower bound wins, which keeps the
        // title bar at the top of the displays.
        const auto keep_within = [](float value, float low, float high) {
            return std::isnan(value) ? value : std::max(low, std::min(value, high));
        };
        const float width = static_cast<float>(size.width) / scale;
        result.x = keep_within(result.x, static_cast<float>(left) - width + DRAG_MARGIN, right - DRAG_MARGIN);
        result.y = keep_within(result.y, static_cast<float>(top), bottom - DRAG_MARGIN);
    }

    if (!std::isfinite(result.x) || !std::isfinite(result.y)) {
        log::error(MODULE_DISPLAY, "Computed non-finite window position during drag ({}, {}), ignoring", result.x,
                   result.y);
        return current;
    }
    return result;
}

}  // namespace fenwix
