// A volume too small for the release, before the installation and while it
// downloads, against real HTTPS sources: the installation ends with the
// disk's figures, and no other source is asked for a file the disk cannot
// hold. The folder lives on a 1 MiB tmpfs in a mount namespace of the test's
// own, so "No space left on device" is the kernel's own answer.

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <sstream>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "installer/install_pipeline.h"
#include "installer/install_summary.h"
#include "installer/net/curl_network.h"
#include "installer/net/net_test_support.h"
#include "platform/sha256.h"
#include "platform/text_encoding.h"
#include "support/host_home.h"
#include "support/read_only_folder.h"

namespace fenwix::test {
namespace {

namespace fs = std::filesystem;

// The point in the installation at which the test takes the room away. Only the two download
// moments use leave_free; the first relies on the reserve alone being too large for the release.
enum class Moment { BeforeTheInstall, ReserveDuringTheDownload, FullDuringTheDownload };

// One parameter row. `reserve` goes into the client's options and is also expected at the end of
// the error text, so both sides of the check come from the same number.
struct SpaceCase {
    const char* name;
    Moment moment;
    std::uint64_t reserve;
    // What the text says the file or the release needed.
    std::uint64_t needed;
};

// Produces the digest as the hex text the manifest carries, so the served bodies and their
// manifest entries cannot drift apart.
std::string sha256_of(const std::string& bytes) {
    platform::Sha256 digest;
    digest.update(std::as_bytes(std::span(bytes.data(), bytes.size())));
    return platform::hex_text(digest.finish());
}

// Two files of equal size but different bytes, so their digests differ. The case table depends on
// these sizes: 300,000 is one file and 600,000 the whole release.
const std::string program(300'000, 'P');
const std::string core(300'000, 'C');

// Leaves `left` bytes free on the file system under `dir`, or none at all.
bool leave_free(const fs::path& dir, std::uint64_t left) {
    struct statvfs disk_state {};
    if (::statvfs(dir.c_str(), &disk_state) != 0) {
        return false;
    }
    // f_bfree counts blocks of f_frsize bytes, so the product is in bytes. The cast comes first so
    // that the multiplication is done in 64 bits.
    const std::uint64_t free_bytes = static_cast<std::uint64_t>(disk_state.f_bfree) * disk_state.f_frsize;
    const int fd = ::open((dir / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0 || free_bytes < left) {
        return false;
    }
    const std::string block(4096, 'f');
    // Writes exactly the surplus: with 745,472 bytes free and 362,144 to leave, 383,328 bytes go
    // into the filler, the last write being shorter than a block.
    for (std::uint64_t to_write = free_bytes - left; to_write > 0;) {
        const auto written = ::write(fd, block.data(), std::min<std::uint64_t>(block.size(), to_write));
        // When nothing should stay free, a full disk may end the loop early. That is not a failure
        // in itself; the statvfs below decides.
        if (written <= 0) {
            break;
        }
        to_write -= static_cast<std::uint64_t>(written);
    }
    ::close(fd);
    // Compares with "at most" because the file system hands out whole blocks: with 4,096-byte
    // blocks, the 383,328 bytes above occupy 385,024, which leaves 360,448 free, not 362,144.
    return ::statvfs(dir.c_str(), &disk_state) == 0 &&
           static_cast<std::uint64_t>(disk_state.f_bfree) * disk_state.f_frsize <= left;
}

class DiskSpaceTest : public NetTest, public ::testing::WithParamInterface<SpaceCase> {};

TEST_P(DiskSpaceTest, ADiskWithoutRoomIsNamedAndNoOtherSourceIsAsked) {
    const SpaceCase& c = GetParam();
    HostHome home;
    const fs::path disk = home / "disk";
    fs::create_directories(disk);
    const fs::path folder = disk / "Fenwix";
    const std::string release = "/fenwix/releases/releases/latest/download/";
    // The primary source names bin/core.dll as bin__core.dll in its URL, and the routes below must
    // use the same spelling.
    server.route(primary_manifest_path(),
                 Route::file(manifest_json("2.0", {{"Fenwix.exe", sha256_of(program), settings.primary_base + "Fenwix.exe"},
                                                   {"bin/core.dll", sha256_of(core), settings.primary_base + "bin__core.dll"}})));
    server.route("/files/app/Fenwix.exe", Route::file(program));
    server.route("/files/app/bin__core.dll", Route::file(core));
    // The release source holds working copies of both files. If the installer did turn to it, the
    // request would be counted, so the zero counts below mean it was not asked.
    server.route(release + "Fenwix.exe", Route::file(program));
    server.route(release + "bin__core.dll", Route::file(core));

    // The body runs in a child, so gtest assertions inside it would not reach this process.
    // Everything worth checking is therefore returned as text and asserted afterwards; nullopt
    // stands for a mount that was refused.
    const auto result = run_in_own_mounts([&]() -> std::optional<std::string> {
        if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=1m") != 0) {
            return std::nullopt;
        }
        net::NetOptions options;
        options.free_space_reserve = c.reserve;
        net::InstallPlanCache cache;
        net::CurlNetwork network(settings, cache, options);
        InstallServices services = default_install_services(network);
        // Fixes the answer, so that a program running on the test machine cannot change the
        // outcome.
        services.is_app_running = [] { return false; };
        // Starts as a failure text for the download moments: if the awaited progress line never
        // appears, the test stops at the fault check instead of judging an installation that was
        // never disturbed.
        std::string fault = c.moment == Moment::BeforeTheInstall ? "fault made" : "the fault was never made";
        std::string lines;
        InstallReporter reporter([&](ProgressReport report) {
            const auto* line = std::get_if<std::string>(&report.payload);
            if (line == nullptr) {
                return;
            }
            // Progress lines are joined with a bar, not a newline, because the result is split at
            // newlines.
            lines += *line + "|";
            if (*line == "Downloading bin/core.dll..." && c.moment != Moment::BeforeTheInstall) {
                // Another program takes the room the release was promised.
                const std::uint64_t left = c.moment == Moment::ReserveDuringTheDownload ? c.reserve + 100'000 : 0;
                fault = leave_free(disk, left) ? "fault made" : "the fault could not be made";
            }
        });
        const auto outcome = run_install(InstallRequest{folder.string(), false, false}, reporter, services);
        std::string left_behind;
        // Nothing in the child may throw: the test runner would go on in it.
        std::error_code error;
        // The error_code overloads also cover a folder that was never created: the iterator
        // reports an error, the loop does not run and the list stays empty. The filler lies beside
        // this folder, so it is not listed.
        for (auto entry = fs::recursive_directory_iterator(folder, error); !error && entry != fs::end(entry);
             entry.increment(error)) {
            if (entry->is_regular_file(error)) {
                left_behind += entry->path().lexically_relative(folder).string() + " ";
            }
        }
        // Four parts in a fixed order, one per line; the getline calls below read them back in the
        // same order. An empty last part simply leaves its string empty.
        return fault + "\n" + (outcome ? "ok" : outcome.error()) + "\n" + lines + "\n" + left_behind;
    });
    if (!result) {
        GTEST_SKIP() << "this machine does not allow a tmpfs in a mount namespace";
    }
    std::istringstream parts(*result);
    std::string fault, outcome, lines, left_behind;
    std::getline(parts, fault);
    std::getline(parts, outcome);
    std::getline(parts, lines);
    std::getline(parts, left_behind);
    ASSERT_EQ(fault, "fault made") << *result;

    const std::string start =
        fmt::format("not enough free space on the disk of {}: {} needed, ",
                    folder.string(),
                    format_size(c.needed));
    // The start and the end of the text are checked separately because the free amount between
    // them depends on how the file system accounts for its blocks.
    EXPECT_TRUE(outcome.starts_with(start)) << outcome << "\nnot starting with\n" << start;
    EXPECT_TRUE(outcome.ends_with(fmt::format(" free, of which {} must stay free", format_size(c.reserve)))) << outcome;
    EXPECT_EQ(server.count("GET " + release + "bin__core.dll"), 0u);
    EXPECT_EQ(server.count("GET " + release + "Fenwix.exe"), 0u);
    if (c.moment == Moment::BeforeTheInstall) {
        // A single line shows that the installation stopped before it announced any download.
        EXPECT_EQ(lines, "Preparing installation...|");
        EXPECT_EQ(server.count("GET /files/app/Fenwix.exe"), 0u);
    } else {
        // Exactly one request shows that the check before the installation had passed and that the
        // failed file was not asked for again.
        EXPECT_EQ(server.count("GET /files/app/bin__core.dll"), 1u);
    }
    EXPECT_EQ(left_behind, "") << "no download stays behind";
}

// On 1,048,576 bytes, a reserve of 524,288 leaves 524,288 usable, too little for 600,000. A
// reserve of 262,144 leaves 786,432, enough at first; the filler then cuts the free space to about
// 362,144, of which only 100,000 lie above the reserve, too little for a file of 300,000. The last
// case keeps no reserve and fills the disk completely.
INSTANTIATE_TEST_SUITE_P(
    EveryMoment, DiskSpaceTest,
    ::testing::Values(SpaceCase{"FullBeforeTheInstall", Moment::BeforeTheInstall, 512 * 1024, 600'000},
                      SpaceCase{"ReserveReachedDuringTheDownload", Moment::ReserveDuringTheDownload, 256 * 1024,
                                300'000},
                      SpaceCase{"FullDuringTheDownload", Moment::FullDuringTheDownload, 0, 300'000}),
    [](const ::testing::TestParamInfo<SpaceCase>& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace fenwix::test
