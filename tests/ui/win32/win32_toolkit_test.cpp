// The Windows toolkit's event loop under Wine: posting from any thread,
// order, dropping once the loop has gone, quitting, and the display list.

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ui/win32/win32_toolkit.h"

namespace fenwix::ui::win32 {
namespace {

// Counts its copies' destruction: a closure that is dropped is destroyed.
struct Witness {
    std::shared_ptr<std::atomic<int>> destroyed = std::make_shared<std::atomic<int>>(0);
    struct Token {
        std::shared_ptr<std::atomic<int>> destroyed;
        ~Token() {
            if (destroyed) {
                ++*destroyed;
            }
        }
    };
    std::shared_ptr<Token> token() const {
        auto made = std::make_shared<Token>();
        made->destroyed = destroyed;
        return made;
    }
};

TEST(Win32Toolkit, PostsFromSeveralThreadsRunOnTheUiThreadEachInTheOrderPosted) {
    Win32Toolkit toolkit;
    const PostToUi post = toolkit.poster();
    const DWORD ui_thread = GetCurrentThreadId();
    constexpr int threads = 4;
    constexpr int per_thread = 500;
    std::vector<std::vector<int>> seen(threads);
    std::atomic<int> off_thread{0};
    std::vector<int> before_loop;
    // Posted before the loop runs: runs once it does, first.
    post([&] { before_loop.push_back(1); });
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            for (int i = 0; i < per_thread; ++i) {
                post([&, t, i] {
                    if (GetCurrentThreadId() != ui_thread) {
                        ++off_thread;
                    }
                    seen[static_cast<std::size_t>(t)].push_back(i);
                });
            }
        });
    }
    // Everything the workers posted comes before this, which ends the loop.
    std::thread closer([&] {
        for (auto& worker : workers) {
            worker.join();
        }
        post([&] { toolkit.quit_event_loop(); });
    });
    ASSERT_TRUE(toolkit.run_event_loop().has_value());
    closer.join();
    EXPECT_EQ(before_loop, std::vector<int>{1});
    EXPECT_EQ(off_thread, 0);
    for (int t = 0; t < threads; ++t) {
        const auto& got = seen[static_cast<std::size_t>(t)];
        ASSERT_EQ(got.size(), static_cast<std::size_t>(per_thread)) << "thread " << t;
        for (int i = 0; i < per_thread; ++i) {
            ASSERT_EQ(got[static_cast<std::size_t>(i)], i) << "thread " << t;
        }
    }
}

TEST(Win32Toolkit, WhatIsPostedAfterTheLoopEndedIsDroppedUnrun) {
    Witness witness;
    std::atomic<int> ran{0};
    PostToUi post;
    {
        Win32Toolkit toolkit;
        post = toolkit.poster();
        post([&] { toolkit.quit_event_loop(); });
        ASSERT_TRUE(toolkit.run_event_loop().has_value());

        // From the UI thread and from a worker, after the end: destroyed at once.
        post([&, token = witness.token()] { ++ran; });
        EXPECT_EQ(*witness.destroyed, 1);
        std::thread([&] { post([&, token = witness.token()] { ++ran; }); }).join();
        EXPECT_EQ(*witness.destroyed, 2);
        // A second loop does not run them either.
        EXPECT_FALSE(toolkit.run_event_loop().has_value());
    }
    // The toolkit is gone; a detached worker may still hold the poster.
    std::thread([&] { post([&, token = witness.token()] { ++ran; }); }).join();
    EXPECT_EQ(*witness.destroyed, 3);
    EXPECT_EQ(ran, 0);
}

TEST(Win32Toolkit, QuitFromAnotherThreadEndsTheLoop) {
    Win32Toolkit toolkit;
    std::atomic<bool> loop_ran{false};
    toolkit.poster()([&] { loop_ran = true; });
    std::thread quitter([&] {
        while (!loop_ran) {
            std::this_thread::yield();
        }
        toolkit.quit_event_loop();
    });
    ASSERT_TRUE(toolkit.run_event_loop().has_value());
    quitter.join();
    EXPECT_TRUE(loop_ran);
}

TEST(Win32Toolkit, ThePostQueueTakesBurstsLargerThanAThreadsMessageQueue) {
    // Windows caps a thread's posted messages at 10,000: one wake-up message
    // for what waits means a burst of more never loses a closure.
    Win32Toolkit toolkit;
    const PostToUi post = toolkit.poster();
    constexpr int burst = 25'000;
    int ran = 0;
    for (int i = 0; i < burst; ++i) {
        post([&] { ++ran; });
    }
    post([&] { toolkit.quit_event_loop(); });
    ASSERT_TRUE(toolkit.run_event_loop().has_value());
    EXPECT_EQ(ran, burst);
}

// Under Xvfb: the check starts this suite on a screen of a known size.
TEST(Win32Toolkit, TheDisplayListHasThePrimaryDisplayInPhysicalPixels) {
    Win32Toolkit toolkit;
    const auto displays = toolkit.display_list()();
    ASSERT_TRUE(displays.has_value()) << displays.error();
    ASSERT_FALSE(displays->empty());
    int primaries = 0;
    for (const Display& display : *displays) {
        if (display.primary) {
            ++primaries;
            EXPECT_EQ(display.x, 0);
            EXPECT_EQ(display.y, 0);
            EXPECT_EQ(display.width, static_cast<std::uint32_t>(GetSystemMetrics(SM_CXSCREEN)));
            EXPECT_EQ(display.height, static_cast<std::uint32_t>(GetSystemMetrics(SM_CYSCREEN)));
            if (const char* screen = std::getenv("FENWIX_SCREEN_SIZE")) {
                EXPECT_EQ(std::to_string(display.width) + "x" + std::to_string(display.height), screen);
            }
        }
    }
    EXPECT_EQ(primaries, 1);
}

}  // namespace
}  // namespace fenwix::ui::win32
