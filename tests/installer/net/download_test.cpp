#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "installer/net/curl_fetch.h"
#include "net_test_support.h"
#include "support/file_size_limit.h"
#include "support/file_text.h"
#include "support/temp_dir.h"

namespace fenwix::test {
namespace {

using log::Level;

struct ProgressCall {
    std::uint64_t written;
    std::uint64_t total;
    std::uintmax_t size_on_disk;
};

std::string pattern(std::size_t size, char first) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>(first + i % 23);
    }
    return bytes;
}

class DownloadTest : public NetTest {
protected:
    // Every call also records how big the file on disk is at that moment, which
    // shows that each chunk is written before the callback hears of it.
    DownloadProgressCallback recorder() {
        return [this](std::uint64_t written, std::uint64_t total) {
            calls.push_back({written, total, std::filesystem::file_size(destination)});
        };
    }
    std::vector<std::string> warnings() const {
        std::vector<std::string> out;
        for (const auto& record : net_records()) {
            if (record.level == Level::Warn) out.push_back(record.message);
        }
        return out;
    }

    TempDir folder;
    std::filesystem::path destination = folder / "core.dll.tmp";
    std::vector<ProgressCall> calls;
};

TEST_F(DownloadTest, BodyCutOffThenSecondSourceStartsFromAnEmptyFile) {
    const std::string first = pattern(300'000, 'a');
    const std::string second = pattern(200'000, 'A');
    server.route("/one/core.dll", Route::cut_off(first, 150'000));
    server.route("/two/core.dll", Route::file(second));
    // Left over from an earlier run, and longer than the new file.
    write_file(destination, std::string(400'000, 'x'));

    const auto done = net::download_file(settings, {server.url("/one/core.dll"), server.url("/two/core.dll")},
                                         destination, recorder());

    ASSERT_TRUE(done.has_value()) << done.error();
    EXPECT_EQ(read_file(destination), second);
    EXPECT_EQ(warnings(), std::vector<std::string>{fmt::format(
                              "Download source {0} failed: failed to read download for {0}: transfer closed with "
                              "150000 bytes remaining to read",
                              server.url("/one/core.dll"))});
    ASSERT_FALSE(calls.empty());
    std::size_t restart = 0;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].size_on_disk, calls[i].written) << "call " << i;
        if (i > 0 && calls[i].written <= calls[i - 1].written) {
            EXPECT_EQ(restart, 0u) << "the count fell back more than once";
            restart = i;
        }
    }
    ASSERT_GT(restart, 0u);
    EXPECT_LE(calls[restart - 1].written, 150'000u);
    EXPECT_EQ(calls[restart - 1].total, 300'000u);
    EXPECT_LT(calls[restart].written, calls[restart - 1].written);
    EXPECT_EQ(calls.back().written, second.size());
    EXPECT_EQ(calls.back().total, second.size());
}

TEST_F(DownloadTest, DeclaredAndUndeclaredLengths) {
    const std::string body = pattern(1'000'000, 'k');
    for (const bool declared : {true, false}) {
        SCOPED_TRACE(declared ? "Content-Length" : "chunked, no length");
        server.route("/one/core.dll", declared ? Route::file(body) : Route::file_without_length(body));
        calls.clear();
        LogCapture case_logs;

        const auto done = net::download_file(settings, {server.url("/one/core.dll")}, destination, recorder());

        ASSERT_TRUE(done.has_value()) << done.error();
        EXPECT_EQ(read_file(destination), body);
        const std::uint64_t total = declared ? body.size() : 0;
        EXPECT_EQ(records_of(case_logs, "FenwixInstaller::net"),
                  (std::vector<CapturedRecord>{{Level::Debug, "FenwixInstaller::net",
                                                fmt::format("GET {} -> {} byte(s)", server.url("/one/core.dll"),
                                                            total)}}));
        ASSERT_FALSE(calls.empty());
        for (std::size_t i = 0; i < calls.size(); ++i) {
            EXPECT_EQ(calls[i].total, total);
            EXPECT_EQ(calls[i].size_on_disk, calls[i].written);
            EXPECT_LE(calls[i].written - (i == 0 ? 0 : calls[i - 1].written), 65'536u);
            if (i > 0) {
                EXPECT_GT(calls[i].written, calls[i - 1].written);
            }
        }
        EXPECT_EQ(calls.back().written, body.size());
    }
}

TEST_F(DownloadTest, EmptyBodyGivesAnEmptyFileAndNoProgress) {
    for (const bool declared : {true, false}) {
        SCOPED_TRACE(declared ? "Content-Length: 0" : "chunked, no length");
        server.route("/one/empty.dat", declared ? Route::file("") : Route::file_without_length(""));
        write_file(destination, "stale");

        const auto done = net::download_file(settings, {server.url("/one/empty.dat")}, destination, recorder());

        ASSERT_TRUE(done.has_value()) << done.error();
        ASSERT_TRUE(std::filesystem::exists(destination));
        EXPECT_EQ(std::filesystem::file_size(destination), 0u);
        EXPECT_TRUE(calls.empty());
    }
}

TEST_F(DownloadTest, WhenEverySourceFailsNoFileIsLeftAndTheLastErrorIsReported) {
    server.route("/one/core.dll", Route::failing(404));
    server.route("/two/core.dll", Route::cut_off(pattern(100'000, 'q'), 70'000));
    write_file(destination, "left over");

    const auto done = net::download_file(settings, {server.url("/one/core.dll"), server.url("/two/core.dll")},
                                         destination, recorder());

    ASSERT_FALSE(done.has_value());
    EXPECT_EQ(done.error(), fmt::format("all download sources failed (last error: failed to read download for {}: "
                                        "transfer closed with 30000 bytes remaining to read)",
                                        server.url("/two/core.dll")));
    EXPECT_EQ(warnings().front(), fmt::format("Download source {0} failed: download request failed for {0}: The "
                                              "requested URL returned error: 404",
                                              server.url("/one/core.dll")));
    EXPECT_FALSE(std::filesystem::exists(destination));
}

TEST_F(DownloadTest, NoSourcesAtAll) {
    const auto done = net::download_file(settings, {}, destination, recorder());

    ASSERT_FALSE(done.has_value());
    EXPECT_EQ(done.error(), "all download sources failed (last error: no download sources available)");
    EXPECT_TRUE(server.requests().empty());
    EXPECT_TRUE(calls.empty());
}

TEST_F(DownloadTest, DestinationThatCannotBeCreated) {
    server.route("/one/core.dll", Route::file("data"));
    const auto missing = folder / "no such folder" / "core.dll.tmp";

    const auto done = net::download_file(settings, {server.url("/one/core.dll")}, missing, {});

    ASSERT_FALSE(done.has_value());
    EXPECT_EQ(done.error(), fmt::format("all download sources failed (last error: failed to create {}: No such file "
                                        "or directory (os error 2))",
                                        missing.string()));
}

TEST_F(DownloadTest, WriteFailureEndsTheAttemptAndRemovesThePartialFile) {
    server.route("/one/core.dll", Route::file(pattern(1'000'000, 'w')));
    std::expected<void, std::string> done;
    {
        const FileSizeLimit disk_full(100'000);
        done = net::download_file(settings, {server.url("/one/core.dll")}, destination, {});
    }

    ASSERT_FALSE(done.has_value());
    EXPECT_EQ(done.error(), fmt::format("all download sources failed (last error: failed to write {}: File too "
                                        "large (os error 27))",
                                        destination.string()));
    EXPECT_FALSE(std::filesystem::exists(destination));
}

TEST_F(DownloadTest, StalledTransferGivesWayToTheNextSource) {
    server.route("/one/core.dll", Route::stall(pattern(500'000, 's'), 1'000));
    server.route("/two/core.dll", Route::file("whole"));
    net::NetOptions options;
    options.stall_limit = std::chrono::seconds(1);

    const auto done = net::download_file(settings, {server.url("/one/core.dll"), server.url("/two/core.dll")},
                                         destination, {}, options);

    ASSERT_TRUE(done.has_value()) << done.error();
    EXPECT_EQ(read_file(destination), "whole");
    ASSERT_EQ(warnings().size(), 1u);
    EXPECT_TRUE(warnings().front().starts_with(fmt::format(
        "Download source {0} failed: failed to read download for {0}: Operation too slow.", server.url("/one/core.dll"))))
        << warnings().front();
}

// The figures are shrunk; what is checked is which transfers the floor ends.
TEST_F(DownloadTest, ATransferBelowTheThroughputFloorFailsLikeAStall) {
    net::NetOptions options;
    options.throughput_floor = 4'000;
    options.throughput_window = std::chrono::milliseconds(500);
    const struct {
        const char* name;
        Route route;
        bool completes;
    } cases[] = {
        // 400 bytes a second: a byte now and then keeps the stall limit happy.
        {"a drip below the floor", Route::drip(pattern(4'000, 'd'), 20, std::chrono::milliseconds(50)), false},
        // 40,000 bytes a second for about a second: slow, but above the floor.
        {"slow but above the floor", Route::drip(pattern(40'000, 'f'), 2'000, std::chrono::milliseconds(50)), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.route("/one/core.dll", c.route);
        server.route("/two/core.dll", Route::file("whole"));
        LogCapture case_logs;
        const auto warnings = [&case_logs] {
            std::vector<std::string> out;
            for (const auto& record : records_of(case_logs, "FenwixInstaller::net")) {
                if (record.level == Level::Warn) out.push_back(record.message);
            }
            return out;
        };

        const auto done = net::download_file(settings, {server.url("/one/core.dll"), server.url("/two/core.dll")},
                                             destination, {}, options);

        ASSERT_TRUE(done.has_value()) << done.error();
        if (c.completes) {
            EXPECT_EQ(read_file(destination), c.route.body);
            EXPECT_EQ(warnings(), std::vector<std::string>{});
        } else {
            EXPECT_EQ(read_file(destination), "whole");
            EXPECT_EQ(warnings(), std::vector<std::string>{fmt::format(
                                      "Download source {0} failed: failed to read download for {0}: Operation too "
                                      "slow. Less than 4000 bytes/sec transferred the last 0.5 seconds",
                                      server.url("/one/core.dll"))});
        }
    }
}

TEST(DownloadSources, OwnUrlThenReleaseAsset) {
    const Settings settings{"https://dl.test/files/app/", "https://code.test/a/r/releases/latest/download/", ""};
    const std::string release = settings.release_base;
    const struct {
        FileEntry entry;
        std::vector<std::string> expected;
    } cases[] = {
        {{"bin/core.dll", "", settings.primary_base + "core.dll"},
         {settings.primary_base + "core.dll", release + "bin__core.dll"}},
        {{"bin\\core.dll", "", release + "bin__core.dll"}, {release + "bin__core.dll"}},
        {{"a#1.dat", "", settings.primary_base + "a1.dat"}, {settings.primary_base + "a1.dat"}},
        {{"core.dll", "", "https://elsewhere.test/core.dll"}, {release + "core.dll"}},
        {{"a?b", "", "https://elsewhere.test/core.dll"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry.path);
        EXPECT_EQ(net::download_sources(settings, c.entry), c.expected);
    }
    // A build without a release base: an entry's bare path is no url to fetch.
    const Settings primary_only{settings.primary_base, "", ""};
    EXPECT_EQ(net::download_sources(primary_only, {"core.dll", "", settings.primary_base + "core.dll"}),
              std::vector<std::string>{settings.primary_base + "core.dll"});
}

}  // namespace
}  // namespace fenwix::test
