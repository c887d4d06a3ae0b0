#include "integration/window_placement.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/log_capture.h"

namespace fenwix {
namespace {

using Displays = std::expected<std::vector<Display>, std::string>;

DisplayList fixed(std::vector<Display> displays) {
    return [displays]() -> Displays { return displays; };
}

const Sleep no_sleep = [](std::chrono::milliseconds) {};

TEST(CenterWindow, CentresOnThePrimaryDisplayAndAlignsOversizedWindowsWithItsCorner) {
    struct Case {
        std::vector<Display> displays;
        PhysicalSize window;
        PhysicalPosition expected;
    };
    const Case cases[] = {
        {{{0, 0, 1920, 1080, true}}, {850, 580}, {535, 250}},
        {{{0, 0, 1920, 1080, true}}, {2000, 580}, {0, 250}},
        {{{-1920, 0, 1920, 1080, false}, {0, 0, 2560, 1440, true}}, {850, 580}, {855, 430}},
        {{{1920, 100, 1280, 1024, true}}, {1300, 1100}, {1920, 100}},
        {{{0, 0, 1920, 1080, false}, {1920, 0, 1920, 1080, false}}, {850, 580}, {535, 250}},
    };
    for (const Case& c : cases) {
        auto position = center_window(fixed(c.displays), no_sleep, c.window);
        ASSERT_TRUE(position) << position.error();
        EXPECT_EQ(*position, c.expected);
    }
}

TEST(GetMonitorSize, RetriesUntilThePrimaryDisplayIsReported) {
    test::LogCapture log;
    int calls = 0;
    int sleeps = 0;
    const DisplayList late = [&]() -> Displays {
        ++calls;
        if (calls < 3) {
            return std::vector<Display>{{0, 0, 1920, 1080, false}};
        }
        return std::vector<Display>{{0, 0, 1920, 1080, false}, {1920, 0, 1280, 1024, true}};
    };
    auto display = get_monitor_size(late, [&](std::chrono::milliseconds pause) {
        EXPECT_EQ(pause.count(), 50);
        ++sleeps;
    });
    ASSERT_TRUE(display);
    EXPECT_EQ(display->x, 1920);
    EXPECT_EQ(sleeps, 2);
    EXPECT_EQ(log.records(), (std::vector<test::CapturedRecord>{
                                 {log::Level::Info, "shared::display", "get_monitor_size: primary monitor not found after 1 attempts."},
                                 {log::Level::Info, "shared::display", "get_monitor_size: primary monitor not found after 2 attempts."},
                                 {log::Level::Info, "shared::display", "get_monitor_size: primary monitor found on attempt 3"},
                             }));
}

TEST(GetMonitorSize, GivesUpAfterTenAttemptsWithTheLastError) {
    test::LogCapture log;
    int sleeps = 0;
    const Sleep counting = [&](std::chrono::milliseconds) { ++sleeps; };

    auto none = get_monitor_size(fixed({}), counting);
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error(), "No displays were reported by the system");
    EXPECT_EQ(sleeps, 9);

    int calls = 0;
    auto failing = get_monitor_size([&]() -> Displays {
        return std::unexpected("service down " + std::to_string(++calls));
    }, no_sleep);
    ASSERT_FALSE(failing);
    EXPECT_EQ(failing.error(), "Failed to get monitor information: service down 10");

    auto fallback = get_monitor_size(fixed({{5, 6, 800, 600, false}, {900, 0, 800, 600, false}}), no_sleep);
    ASSERT_TRUE(fallback);
    EXPECT_EQ(fallback->x, 5);
    EXPECT_EQ(log.records().back(),
              (test::CapturedRecord{log::Level::Warn, "shared::display",
                                    "get_monitor_size: no primary monitor found, falling back to the first display"}));
    EXPECT_EQ(center_window(fixed({}), no_sleep, {850, 580}).error(),
              "Could not get monitor size: No displays were reported by the system");
}

TEST(ComputeDragPosition, KeepsTheWindowReachableOnTheDisplays) {
    const auto single = fixed({{0, 0, 1920, 1080, true}});
    const PhysicalSize window{850, 580};
    struct Case {
        LogicalPosition offset;
        LogicalPosition expected;
    };
    const Case cases[] = {
        {{10, 20}, {110, 120}},              // inside: moved as asked
        {{5000, 0}, {1880, 100}},            // far right: left edge stops 40 from the right
        {{-5000, 0}, {40 - 850, 100}},       // far left: right edge stops 40 from the left
        {{0, -5000}, {100, 0}},              // far up: top edge at the union's top
        {{0, 5000}, {100, 1040}},            // far down: 40 above the bottom
    };
    for (const Case& c : cases) {
        EXPECT_EQ(compute_drag_position(single, 1.0f, {100, 100}, window, c.offset), c.expected)
            << c.offset.x << "," << c.offset.y;
    }
    // At 200 % the window's logical width is halved, and so is each display's
    // logical size, its corner kept: one 3840 by 2160 display is 1920 by 1080.
    const auto large = fixed({{0, 0, 3840, 2160, true}});
    EXPECT_EQ(compute_drag_position(large, 2.0f, {200, 200}, window, {5000, 5000}), (LogicalPosition{1880, 1040}));
    EXPECT_EQ(compute_drag_position(large, 2.0f, {200, 200}, window, {-5000, -5000}), (LogicalPosition{40 - 425, 0}));
    // Two displays side by side, the second 200 higher: their corners as given.
    const auto pair = fixed({{0, 0, 3840, 2160, true}, {1920, -200, 3840, 2160, false}});
    EXPECT_EQ(compute_drag_position(pair, 2.0f, {200, 200}, window, {5000, -5000}), (LogicalPosition{3800, -200}));
    EXPECT_EQ(compute_drag_position(pair, 2.0f, {200, 200}, window, {0, 5000}), (LogicalPosition{100, 1040}));
}

TEST(ComputeDragPosition, WithoutUsableDisplaysMovesUnclampedOrStaysPut) {
    test::LogCapture log;
    EXPECT_EQ(compute_drag_position(fixed({}), 1.0f, {10, 10}, {850, 580}, {5000, 5000}), (LogicalPosition{5010, 5010}));
    EXPECT_EQ(compute_drag_position([]() -> Displays { return std::unexpected(std::string("gone")); }, 1.0f, {10, 10},
                                    {850, 580}, {-3, 4}),
              (LogicalPosition{7, 14}));
    // A union lower than the margin leaves no valid vertical range: the top wins.
    EXPECT_EQ(compute_drag_position(fixed({{0, 0, 30, 30, true}}), 1.0f, {0, 0}, {850, 580}, {0, 500}),
              (LogicalPosition{-10, 0}));
    // A non-finite result leaves the window where it is.
    const float nan = std::nanf("");
    EXPECT_EQ(compute_drag_position(fixed({{0, 0, 1920, 1080, true}}), 1.0f, {30, 40}, {850, 580}, {nan, 0}),
              (LogicalPosition{30, 40}));

    const auto records = log.records();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].level, log::Level::Warn);
    EXPECT_EQ(records[1], (test::CapturedRecord{log::Level::Warn, "shared::display", "Could not query displays during drag: gone"}));
    EXPECT_EQ(records[2], (test::CapturedRecord{log::Level::Error, "shared::display",
                                                "Computed non-finite window position during drag (nan, 40), ignoring"}));
}

}  // namespace
}  // namespace fenwix
