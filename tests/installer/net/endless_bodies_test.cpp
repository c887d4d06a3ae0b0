// Servers that would hold a fetch or fill the disk with a body that does not
// end: a redirect's body, a drip just fast enough for the throughput floor, a
// download longer than its probe said, a volume nearly full.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "installer/install_summary.h"
#include "installer/net/curl_fetch.h"
#include "net_test_support.h"
#include "platform/volumes.h"
#include "support/file_text.h"
#include "support/temp_dir.h"

namespace fenwix::test {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

constexpr std::uint64_t ENDLESS = 64 << 20;
// What a client that stops reading at the headers can still have been sent:
// socket buffers, not the body.
constexpr std::uint64_t BUFFERED_AT_MOST = 16 << 20;

class EndlessBodyTest : public NetTest {
protected:
    std::string manifest(const std::string& version) const {
        return manifest_json(version, {{"core.dll", std::string(64, 'a'), settings.primary_base + "core.dll"}});
    }

    TempDir folder;
    fs::path destination = folder / "core.dll.tmp";
};

// libcurl reads a redirect's body to its end before it follows; with the
// client following redirects itself, the body is never read, for a manifest
// and for a download alike, and the target still answers.
TEST_F(EndlessBodyTest, ARedirectsBodyIsNeverRead) {
    const Route manifest_redirect = Route::redirect_with_body("/files/app/moved/manifest.json", ENDLESS);
    server.route(primary_manifest_path(), manifest_redirect);
    server.route("/files/app/moved/manifest.json", Route::file(manifest("moved")));
    const Route download_redirect = Route::redirect_with_body(server.url("/files/app/moved/core.dll"), ENDLESS);
    server.route("/files/app/core.dll", download_redirect);
    server.route("/files/app/moved/core.dll", Route::file(std::string(5'000, 'c')));

    const auto fetched = net::fetch_manifest(settings);
    const auto downloaded = net::download_file(settings, {server.url("/files/app/core.dll")}, destination, {});

    ASSERT_TRUE(fetched.has_value()) << fetched.error();
    EXPECT_EQ(fetched->version, "moved");
    EXPECT_LT(*manifest_redirect.body_bytes_taken, BUFFERED_AT_MOST);
    ASSERT_TRUE(downloaded.has_value()) << downloaded.error();
    EXPECT_EQ(read_file(destination), std::string(5'000, 'c'));
    EXPECT_LT(*download_redirect.body_bytes_taken, BUFFERED_AT_MOST);
    EXPECT_EQ(server.count("GET /files/app/moved/core.dll"), 1u);
}

// A source that sends steadily, far above the throughput floor (whose window
// of 60 s is never reached here), but too slowly to finish within the
// request's deadline, fails and the next source is asked.
TEST_F(EndlessBodyTest, AManifestDripAboveTheFloorEndsAtItsDeadline) {
    net::NetOptions options;
    options.manifest_deadline = milliseconds(500);
    // 20 KB at 50 bytes every 20 ms: 8 s.
    server.route(primary_manifest_path(), Route::drip(manifest("slow") + std::string(20'000, ' '), 50, milliseconds(20)));
    server.route(release_manifest_path(), Route::file(manifest("release")));

    const auto fetched = net::fetch_manifest(settings, options);

    ASSERT_TRUE(fetched.has_value()) << fetched.error();
    EXPECT_EQ(fetched->version, "release");
    const auto records = net_records();
    ASSERT_GE(records.size(), 2u);
    EXPECT_EQ(records[1].message, fmt::format("Manifest source {} failed: failed to read body: Operation timed out: "
                                              "the request took longer than its deadline of 0.5 seconds",
                                              server.url(primary_manifest_path())));
}

// A download's deadline is the allowance plus its size at the deadline rate,
// its size being the signed one, else the measured one, else the length the
// response declares. Here: 1 s + 5,000 bytes at 5,000 B/s = 2 s, which a
// drip of 1.25 KB/s misses (it needs 4 s) and one of 50 KB/s keeps with room
// for a slow handshake on a loaded machine.
TEST_F(EndlessBodyTest, ADownloadsDeadlineFollowsItsSize) {
    net::NetOptions options;
    options.download_allowance = milliseconds(1'000);
    options.download_deadline_rate = 5'000;
    options.unsized_download_deadline = milliseconds(60'000);
    EXPECT_EQ(net::download_deadline(options, 5'000), milliseconds(2'000));
    const std::string body(5'000, 'd');
    const Route slow = Route::drip(body, 25, milliseconds(20));
    const Route fast = Route::drip(body, 1'000, milliseconds(20));
    struct Case {
        const char* name;
        Route route;
        DownloadLimits limits;
        bool passes;
    };
    const std::vector<Case> cases{
        {"signed size, slow", slow, {5'000, 0}, false},
        {"measured size, slow", slow, {std::nullopt, 5'000}, false},
        {"declared length only, slow", slow, {}, false},
        {"measured size, fast", fast, {std::nullopt, 5'000}, true},
    };
    server.route("/files/app/good/core.dll", Route::file(body));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.route("/files/app/core.dll", c.route);
        const auto done = net::download_file(settings, {server.url("/files/app/core.dll")}, destination, {}, options,
                                             c.limits);
        if (c.passes) {
            ASSERT_TRUE(done.has_value()) << done.error();
            EXPECT_EQ(read_file(destination), body);
        } else {
            ASSERT_FALSE(done.has_value());
            EXPECT_EQ(done.error(), fmt::format("all download sources failed (last error: failed to read download for "
                                                "{}: Operation timed out: the request took longer than its deadline "
                                                "of 2 seconds)",
                                                server.url("/files/app/core.dll")));
            EXPECT_FALSE(fs::exists(destination));
        }
    }
}

// A size the server gives itself, by its probe or by the length it declares,
// buys no more time than a download of unknown size gets: a drip that names a
// terabyte ends at that deadline, not in years.
TEST_F(EndlessBodyTest, ASizeTheServerNamesBuysNoMoreThanTheUnsizedDeadline) {
    net::NetOptions options;
    options.download_allowance = milliseconds(200);
    options.download_deadline_rate = 5'000;
    options.unsized_download_deadline = milliseconds(1'500);
    constexpr std::uint64_t TERABYTE = std::uint64_t{1} << 40;
    // A size in bytes turned into milliseconds never wraps round to a short deadline.
    net::NetOptions byte_a_second;
    byte_a_second.download_deadline_rate = 1;
    EXPECT_GT(net::download_deadline(byte_a_second, std::uint64_t{1} << 62),
              net::download_deadline(byte_a_second, std::uint64_t{1} << 40));
    server.route("/files/app/good/core.dll", Route::file("x"));
    server.route("/files/app/core.dll", Route::drip_declaring(std::string(5'000, 'd'), TERABYTE, 50, milliseconds(20)));
    for (const DownloadLimits& limits : {DownloadLimits{}, DownloadLimits{std::nullopt, TERABYTE}}) {
        SCOPED_TRACE(limits.measured_size);
        const auto done =
            net::download_file(settings, {server.url("/files/app/core.dll")}, destination, {}, options, limits);
        ASSERT_FALSE(done.has_value());
        EXPECT_NE(done.error().find("the request took longer than its deadline of 1.5 seconds"), std::string::npos)
            << done.error();
        EXPECT_FALSE(fs::exists(destination));
    }
}

// Without a signed size, the size the plan's probe found bounds the body:
// whatever the server declares or keeps sending, the file never grows past it,
// the attempt fails like any other and the next source delivers.
TEST_F(EndlessBodyTest, AnUnsignedDownloadStopsAtItsMeasuredSize) {
    constexpr std::uint64_t measured = 100'000;
    const std::string body(measured, 'm');
    struct Case {
        const char* name;
        Route route;
        bool passes;
    };
    const std::vector<Case> cases{
        {"the measured size exactly", Route::file_without_length(body), true},
        {"declared, 1 GiB", Route::generated(std::uint64_t{1} << 30), false},
        {"not declared, 64 MiB", Route::file_without_length(std::string(ENDLESS, 'x')), false},
        {"not declared, one byte over", Route::file_without_length(body + "x"), false},
    };
    server.route("/fenwix/releases/releases/latest/download/core.dll", Route::file(body));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        logs.clear();
        server.route("/files/app/core.dll", c.route);
        std::uint64_t most = 0;
        const auto done = net::download_file(
            settings, {server.url("/files/app/core.dll"), server.url("/fenwix/releases/releases/latest/download/core.dll")},
            destination, [&](std::uint64_t written, std::uint64_t) { most = std::max(most, written); }, {},
            DownloadLimits{std::nullopt, measured});
        ASSERT_TRUE(done.has_value()) << done.error();
        EXPECT_LE(most, measured);
        ASSERT_EQ(fs::file_size(destination), measured);
        EXPECT_EQ(read_file(destination), body);
        const auto records = net_records();
        const bool first_failed = std::ranges::any_of(records, [&](const CapturedRecord& record) {
            return record.message == fmt::format("Download source {0} failed: failed to read download for {0}: the body "
                                                 "is larger than the 100000 byte(s) its size probe found",
                                                 server.url("/files/app/core.dll"));
        });
        EXPECT_EQ(first_failed, !c.passes);
    }
}

// However large the bound, a download stops before the volume's free space
// falls below the reserve; that is the disk's fault, so no other source is
// asked and the text says what the disk lacks.
TEST_F(EndlessBodyTest, ADownloadKeepsTheFreeSpaceReserve) {
    const auto volumes = platform::mounted_volumes();
    ASSERT_TRUE(volumes.has_value());
    const auto volume = platform::volume_of(fs::absolute(folder.path()), *volumes);
    ASSERT_TRUE(volume.has_value());
    const std::string body(10'000, 'v');
    server.route("/files/app/core.dll", Route::file_without_length(body));
    server.route("/fenwix/releases/releases/latest/download/core.dll", Route::file(body));
    const std::vector<std::string> urls{server.url("/files/app/core.dll"),
                                        server.url("/fenwix/releases/releases/latest/download/core.dll")};

    net::NetOptions full;
    // More than the volume has free: not one byte may be written.
    full.free_space_reserve = volume->free_bytes + (std::uint64_t{1} << 30);
    const auto refused = net::download_file(settings, urls, destination, {}, full);
    net::NetOptions roomy;
    roomy.free_space_reserve = 1 << 20;
    const auto kept = net::download_file(settings, urls, destination, {}, roomy);

    ASSERT_FALSE(refused.has_value());
    const std::string reserve = format_size(full.free_space_reserve);
    const std::string start = fmt::format("not enough free space on the disk of {}: ", folder.path().string());
    EXPECT_TRUE(refused.error().starts_with(start)) << refused.error();
    EXPECT_TRUE(refused.error().ends_with(" free, of which " + reserve + " must stay free")) << refused.error();
    EXPECT_EQ(server.count("GET /fenwix/releases/releases/latest/download/core.dll"), 0u);
    const std::string warning = fmt::format(
        "Download source {} failed: failed to write {}: the volume would have less than {} byte(s) free", urls[0],
        destination.string(), full.free_space_reserve);
    EXPECT_TRUE(std::ranges::any_of(net_records(), [&](const CapturedRecord& record) {
        return record.level == log::Level::Warn && record.message == warning;
    })) << warning;
    ASSERT_TRUE(kept.has_value()) << kept.error();
    EXPECT_EQ(read_file(destination), body);
}

}  // namespace
}  // namespace fenwix::test
