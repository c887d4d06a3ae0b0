#include "installer/download_progress.h"

#include <gtest/gtest.h>

namespace fenwix {
namespace {

using namespace std::chrono_literals;

struct Recorder {
    std::vector<float> fractions;
    InstallReporter reporter{[this](ProgressReport report) { fractions.push_back(std::get<float>(report.payload)); }};
};

struct ManualClock {
    DownloadProgress::Clock::time_point now{};
    std::function<DownloadProgress::Clock::time_point()> function() {
        return [this] { return now; };
    }
};

TEST(DownloadProgressTest, PostsAtMostOneFractionPer100Milliseconds) {
    Recorder recorder;
    ManualClock clock;
    DownloadProgress progress{clock.now, 1000, 0, 0, 1, &recorder.reporter, clock.function()};
    on_download_progress(progress, 100, 1000);  // the file's first moment
    clock.now += 99ms;
    on_download_progress(progress, 200, 1000);
    EXPECT_TRUE(recorder.fractions.empty());
    clock.now += 1ms;
    on_download_progress(progress, 300, 1000);
    clock.now += 50ms;
    on_download_progress(progress, 400, 1000);
    clock.now += 50ms;
    on_download_progress(progress, 500, 1000);
    EXPECT_EQ(recorder.fractions, (std::vector<float>{0.3f, 0.5f}));
}

TEST(DownloadProgressTest, CountsBytesWhenSizesAreKnownAndFilesOtherwise) {
    struct Case {
        std::uint64_t total, done;
        std::size_t index, count;
        std::uint64_t bytes, length;
        float expected;
    };
    const Case cases[] = {
        {4000, 1000, 1, 4, 500, 1000, 0.375f},  // (done + bytes) / total
        {0, 0, 1, 4, 500, 1000, 0.375f},        // file 2 of 4 half done: (1 + 0.5) / 4
        {0, 0, 1, 4, 500, 0, 0.25f},            // no declared length: the file counts 0
        {0, 0, 1, 4, 5000, 1000, 0.5f},         // more than declared: the file counts 1
        {0, 0, 0, 0, 10, 10, 1.0f},             // no files: divided by 1
        {1000, 900, 0, 1, 500, 0, 1.0f},        // probed sizes too small: clamped
    };
    for (const Case& c : cases) {
        Recorder recorder;
        ManualClock clock;
        clock.now += 1s;
        DownloadProgress progress{{}, c.total, c.done, c.index, c.count, &recorder.reporter, clock.function()};
        on_download_progress(progress, c.bytes, c.length);
        ASSERT_EQ(recorder.fractions.size(), 1u);
        EXPECT_FLOAT_EQ(recorder.fractions[0], c.expected) << c.total << " " << c.bytes << "/" << c.length;
    }
}

// A source that fails after half the file, or serves wrong bytes, hands over
// to the next, whose count starts again at 0: the bar waits where it was.
TEST(DownloadProgressTest, ALaterSourceNeverMovesTheBarBack) {
    for (const std::uint64_t total : {std::uint64_t{2000}, std::uint64_t{0}}) {
        SCOPED_TRACE(total == 0 ? "by files" : "by bytes");
        Recorder recorder;
        ManualClock clock;
        DownloadProgress progress{clock.now, total, 1000, 1, 2, &recorder.reporter, clock.function()};
        for (const std::uint64_t bytes : {600, 0, 400, 800}) {
            clock.now += 100ms;
            on_download_progress(progress, bytes, 1000);
        }
        EXPECT_EQ(recorder.fractions, (std::vector<float>{0.8f, 0.8f, 0.8f, 0.9f}));
    }
}

}  // namespace
}  // namespace fenwix
