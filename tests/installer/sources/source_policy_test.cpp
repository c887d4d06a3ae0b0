// The source policy over an in-memory transport: which source counts, what a
// signed manifest is held to, when a download hands over to the next source
// and when it is the disk that failed, what a size probe believes and what
// the plan cache keeps. Built and run on the host and under Wine.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "installer/install_pipeline.h"
#include "installer/install_summary.h"
#include "installer/sources/fetch.h"
#include "installer/sources/install_plan.h"
#include "installer/sources/source_network.h"
#include "platform/files.h"
#include "platform/path_text.h"
#include "platform/sha256.h"
#include "platform/text_encoding.h"
#include "platform/volumes.h"
#include "signed_vector.h"
#include "support/log_capture.h"
#include "support/memory_transport.h"
#include "support/temp_dir.h"

namespace fenwix::test {
namespace {

namespace fs = std::filesystem;
using log::Level;

// Names are appended directly, so both bases need the closing slash. The two sources name the same
// manifest differently: `windows/manifest.json` under the primary base, the flat
// `windows__manifest.json` under the release base.
const std::string PRIMARY = "https://primary.test/files/app/";
const std::string RELEASE = "https://releases.test/fenwix/releases/releases/latest/download/";

std::string sha256_of(std::string_view bytes) {
    platform::Sha256 digest;
    digest.update(std::as_bytes(std::span(bytes.data(), bytes.size())));
    return platform::hex_text(digest.finish());
}

// A file that cannot be read yields a text no test serves, so the comparison fails with a readable
// message instead of an exception from an empty result.
std::string read_all(const fs::path& path) { return platform::read_whole_file(path).value_or("<unreadable>"); }

// GoogleTest builds a new fixture for every test, so keys added to `settings`, served responses
// and files in `folder` do not carry over. Tests that loop over cases share one fixture between
// them and must reset what they compare, `transport` or `logs`: `warnings()` returns all matching
// records captured since the last clear.
class SourcePolicyTest : public ::testing::Test {
protected:
    std::vector<std::string> warnings() const {
        std::vector<std::string> out;
        for (const auto& record : logs.records()) {
            if (record.level == Level::Warn && record.module_path == "FenwixInstaller::net") {
                out.push_back(record.message);
            }
        }
        return out;
    }

    // No release keys are set here, so a manifest counts without a signature unless a test adds a
    // key.
    Settings settings{PRIMARY, RELEASE, ""};
    MemoryTransport transport;
    LogCapture logs;
    TempDir folder;
};

TEST_F(SourcePolicyTest, AManifestSourceThatFailsHandsOverToTheNext) {
    const std::string good = R"({"version": "2.0", "updater_hash": "u", "files": []})";
    struct Case {
        const char* name;
        std::optional<std::string> first;  // nothing: no response at all
        // Just the beginning of the message, since the JSON parser's own words follow in the
        // second case.
        std::string failure;
    };
    const Case cases[] = {
        {"no response", std::nullopt, "request failed: The requested URL returned error: 404"},
        {"not JSON", "{", "invalid manifest JSON: "},
        {"an entry on another host",
         R"({"version": "1", "updater_hash": "u", "files": [{"path": "a", "sha256": "0", "url": "https://elsewhere.test/a"}]})",
         "rejected manifest entry `a`: url `https://elsewhere.test/a` is not an asset under a known download base"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        transport = {};
        logs.clear();
        // An unserved url makes the transport report the 404 error, so leaving the response out is
        // what makes the `no response` case.
        if (c.first) {
            transport.serve(PRIMARY + "windows/manifest.json", *c.first);
        }
        transport.serve(RELEASE + "windows__manifest.json", good);

        const auto manifest = net::fetch_manifest(transport, settings);

        ASSERT_TRUE(manifest.has_value()) << manifest.error();
        // Version 2.0 comes from the second source: one foreign entry refuses the whole manifest
        // of version 1 instead of being left out of it.
        EXPECT_EQ(manifest->version, "2.0");
        ASSERT_EQ(warnings().size(), 1u);
        EXPECT_TRUE(warnings()[0].starts_with(fmt::format("Manifest source {}windows/manifest.json failed: {}", PRIMARY,
                                                          c.failure)))
            << warnings()[0];
    }
    // The replaced transport serves nothing, so both sources fail, and the combined error quotes
    // the failure of the last one tried.
    transport = {};
    EXPECT_EQ(net::fetch_manifest(transport, settings),
              std::unexpected(fmt::format("all manifest sources failed (last error: request failed: The requested URL "
                                          "returned error: 404)")));
}

// With a key built in, a source counts only with a valid signature over the
// exact bytes, a sequence that is no rollback, and then carries its signed
// sizes; each refusal hands over to the next source.
TEST_F(SourcePolicyTest, ASignedSourceCountsOnlyWhenItsSignatureAndSequenceHold) {
    settings.release_keys = {std::string(signed_vector::KEY)};
    const std::string manifest(signed_vector::MANIFEST);
    const std::string signature(signed_vector::SIGNATURE);
    // Turns `2.0` into `3.0`: the same length, still valid JSON and the same sequence, so it is
    // left to the signature over the bytes to refuse it.
    std::string tampered = manifest;
    tampered[tampered.find("2.0")] = '3';
    struct Case {
        const char* name;
        std::string text;
        std::optional<std::string> sig;
        std::optional<std::uint64_t> installed;
        std::string failure;  // empty: the source counts
    };
    // The signed sequence is 5. With 4 recorded it counts, with 6 it is a rollback, and `nullopt`
    // stands for no recorded release, which sets no lower limit.
    const Case cases[] = {
        {"signed", manifest, signature, std::nullopt, ""},
        {"signed, the installed release older", manifest, signature, 4, ""},
        {"no signature file", manifest, std::nullopt, std::nullopt, "signature check failed: "},
        {"one byte changed", tampered, signature, std::nullopt, "signature check failed: "},
        {"a rollback", manifest, signature, 6, "manifest sequence 5 is lower than 6, the release installed before"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        transport = {};
        logs.clear();
        transport.serve(PRIMARY + "windows/manifest.json", c.text);
        if (c.sig) {
            transport.serve(PRIMARY + "windows/manifest.json.sig", *c.sig);
        }
        // The installed sequence comes through a callback, so the record on the host is not read
        // here. The callback holds a reference to the loop's `c` and must not outlive this round.
        const net::FreshnessInputs freshness{
            .installed_sequence = [&]() -> std::expected<std::optional<std::uint64_t>, std::string> {
                return c.installed;
            }};

        const auto fetched = net::fetch_manifest(transport, settings, {}, freshness);

        if (c.failure.empty()) {
            ASSERT_TRUE(fetched.has_value()) << fetched.error();
            EXPECT_EQ(fetched->sequence, 5u);
            ASSERT_EQ(fetched->files.size(), 1u);
            EXPECT_EQ(fetched->files[0].signed_size, 15u);
            EXPECT_TRUE(warnings().empty());
        } else {
            // The release base serves nothing in this test, so the fetch as a whole fails. The
            // first warning is the primary's refusal, and the one GET for the release manifest
            // shows that this refusal led on to the next source.
            ASSERT_FALSE(fetched.has_value());
            ASSERT_FALSE(warnings().empty());
            EXPECT_TRUE(warnings()[0].starts_with(
                fmt::format("Manifest source {}windows/manifest.json failed: {}", PRIMARY, c.failure)))
                << warnings()[0];
            EXPECT_EQ(std::ranges::count(transport.requests, "GET " + RELEASE + "windows__manifest.json"), 1);
        }
    }
}

// Each way a source can serve a file other than the signed one: its attempt
// is deleted with a Warn record naming it, and the next source delivers.
TEST_F(SourcePolicyTest, ASourceWithWrongBytesGivesWayToTheNext) {
    const std::string program(signed_vector::PROGRAM);
    std::string one_byte = program;
    // Flips `w` (0x77) to `v` (0x76) and keeps the length of 15, so the size check passes and the
    // digest alone finds the change.
    one_byte[3] ^= 1;
    const DownloadLimits limits{program.size(), 0, std::string(signed_vector::PROGRAM_SHA256)};
    const fs::path destination = folder / "Fenwix.exe.tmp";
    struct Case {
        const char* name;
        MemoryTransport::Response first;
        std::string warning;
    };
    // `cut_after` breaks the body off after that many bytes: 4 of the 15 sent leave the 11 that
    // the last case's message names.
    const auto response = [](std::string body, std::optional<std::size_t> cut_after = std::nullopt) {
        MemoryTransport::Response made;
        made.body = std::move(body);
        made.cut_after = cut_after;
        return made;
    };
    // A body of the wrong length gets a length message and not the hash one, though its digest
    // differs too.
    const std::vector<Case> cases{
        {"one byte changed", response(one_byte),
         fmt::format("hash mismatch for {0}Fenwix.exe: expected {1}, got {2}", PRIMARY, limits.sha256,
                     sha256_of(one_byte))},
        {"one byte short", response(program.substr(1)),
         fmt::format("failed to read download for {}Fenwix.exe: the body is 14 byte(s), shorter than its signed "
                     "size of 15 byte(s)",
                     PRIMARY)},
        {"one byte more", response(program + "x"),
         fmt::format("failed to read download for {}Fenwix.exe: the body is larger than its signed size of 15 "
                     "byte(s)",
                     PRIMARY)},
        {"broken off", response(program, 4),
         fmt::format("failed to read download for {}Fenwix.exe: transfer closed with 11 bytes remaining to read",
                     PRIMARY)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        transport = {};
        logs.clear();
        transport.responses[PRIMARY + "Fenwix.exe"] = c.first;
        transport.serve(RELEASE + "Fenwix.exe", program);
        std::vector<std::uint64_t> counts;

        const auto done = net::download_file(
            transport, {PRIMARY + "Fenwix.exe", RELEASE + "Fenwix.exe"}, destination,
            [&](std::uint64_t written, std::uint64_t) { counts.push_back(written); }, {}, limits);

        ASSERT_TRUE(done.has_value()) << done.error();
        EXPECT_EQ(read_all(destination), program);
        EXPECT_EQ(warnings(), std::vector<std::string>{fmt::format("Download source {}Fenwix.exe failed: {}", PRIMARY,
                                                                   c.warning)});
        ASSERT_FALSE(counts.empty());
        // Progress restarts with the second source: the final count is 15, not 15 plus what the
        // failed attempt wrote.
        EXPECT_EQ(counts.back(), program.size());
    }
}

// When every source serves wrong bytes, the last source's stay for the
// caller's verification, which names the digest they have.
TEST_F(SourcePolicyTest, WhenEverySourceServesWrongBytesTheLastOnesStay) {
    const std::string program(signed_vector::PROGRAM);
    // Both bodies have the signed length, so the digest is the check that fails for each.
    transport.serve(PRIMARY + "Fenwix.exe", std::string(program.size(), 'a'));
    transport.serve(RELEASE + "Fenwix.exe", std::string(program.size(), 'b'));
    const fs::path destination = folder / "Fenwix.exe.tmp";

    const auto done = net::download_file(transport, {PRIMARY + "Fenwix.exe", RELEASE + "Fenwix.exe"}, destination,
                                         {}, {}, DownloadLimits{program.size(), 0, std::string(signed_vector::PROGRAM_SHA256)});

    // Success here does not mean that the bytes are right: the last source's mismatch is logged as
    // the second warning but its file is kept, so a caller has to compare the digest before using
    // it.
    ASSERT_TRUE(done.has_value()) << done.error();
    EXPECT_EQ(read_all(destination), std::string(program.size(), 'b'));
    EXPECT_EQ(warnings().size(), 2u);
}

// A volume without room is no source's fault: the download ends at once with
// the disk's figures, whichever source is left, and leaves no file.
TEST_F(SourcePolicyTest, AVolumeWithoutRoomEndsTheDownloadWithoutAskingTheNextSource) {
    const auto free_bytes = platform::free_bytes_of(folder.path());
    ASSERT_TRUE(free_bytes.has_value()) << free_bytes.error().text();
    const std::string body(40'000, 'v');
    const fs::path destination = folder / "core.dll.tmp";
    net::NetOptions full;
    // One GiB more than is free now, so the check still fails if other programs release some space
    // while the test runs.
    full.free_space_reserve = *free_bytes + (std::uint64_t{1} << 30);
    const std::string start =
        fmt::format("not enough free space on the disk of {}: ", platform::display_text(folder.path()));
    // The free figure between the two parts is measured again by the check and may differ, so the
    // message is compared by its beginning and its end.
    const std::string end = fmt::format(" free, of which {} must stay free", format_size(full.free_space_reserve));
    for (const bool is_signed : {false, true}) {
        SCOPED_TRACE(is_signed ? "signed size" : "no size");
        transport = {};
        transport.serve(PRIMARY + "core.dll", body);
        transport.serve(RELEASE + "core.dll", body);
        // Without a signed size the figure needed has to come from the response itself; both
        // rounds name the 40,000 bytes.
        const DownloadLimits limits{is_signed ? std::optional<std::uint64_t>(body.size()) : std::nullopt};

        const auto done =
            net::download_file(transport, {PRIMARY + "core.dll", RELEASE + "core.dll"}, destination, {}, full, limits);

        ASSERT_FALSE(done.has_value());
        EXPECT_TRUE(done.error().starts_with(start + format_size(body.size()) + " needed, ")) << done.error();
        EXPECT_TRUE(done.error().ends_with(end)) << done.error();
        // The request goes out even when the signed size is known, so the refusal comes after the
        // first source has been asked. The lone GET shows that the release base was not tried.
        EXPECT_EQ(transport.requests, std::vector<std::string>{"GET " + PRIMARY + "core.dll"});
        EXPECT_FALSE(fs::exists(destination));
    }
}

TEST_F(SourcePolicyTest, TheRoomCheckCountsTheReserve) {
    // After the path come byte counts: needed, free and reserve. They are shown in units of
    // 1,048,576, so 4'404'019 is 4.2 MB and 5'242'880 is 5.0 MB. The need alone would fit; the
    // reserve is what does not.
    EXPECT_EQ(net::disk_space_text(folder.path(), 4'404'019, 5'242'880, 128 << 20),
              fmt::format("not enough free space on the disk of {}: 4.2 MB needed, 5.0 MB free, of which 128.0 MB "
                          "must stay free",
                          platform::display_text(folder.path())));
    const auto free_bytes = platform::free_bytes_of(folder.path());
    ASSERT_TRUE(free_bytes.has_value());
    net::NetOptions options;
    options.free_space_reserve = 0;
    EXPECT_TRUE(net::check_room(folder.path(), 0, options).has_value());
    // The need and the reserve each equal the free space, so the check asks for twice what there
    // is, far beyond a small change between the two measurements.
    options.free_space_reserve = *free_bytes;
    // Measured again by the check: a little may have changed in between.
    EXPECT_FALSE(net::check_room(folder.path(), *free_bytes, options).has_value());
}

TEST_F(SourcePolicyTest, AProbeBelievesTheFirstLengthAndSaysWhyThereIsNone) {
    transport.serve(PRIMARY + "a.dll", std::string(1234, 'a'));
    // Answers a GET but not a HEAD. The probe does not fall back to GET here but moves on to the
    // release base, and the different lengths, 77 and 88, show which source answered.
    MemoryTransport::Response no_head;
    no_head.body = std::string(77, 'b');
    no_head.head_fails = true;
    transport.responses[PRIMARY + "b.dll"] = no_head;
    transport.serve(RELEASE + "b.dll", std::string(88, 'b'));
    // Its HEAD succeeds but states no length, so the probe asks the same url again with GET. That
    // declares none either, and the error quotes this last GET.
    MemoryTransport::Response chunked;
    chunked.body = "c";
    chunked.declare_length = false;
    transport.responses[RELEASE + "c.dll"] = chunked;

    EXPECT_EQ(net::probe_size(transport, {PRIMARY + "a.dll"}), 1234u);
    EXPECT_EQ(net::probe_size(transport, {PRIMARY + "b.dll", RELEASE + "b.dll"}), 88u);
    EXPECT_EQ(net::probe_size(transport, {RELEASE + "c.dll"}),
              std::unexpected(fmt::format("no source told the size (last error: GET {}c.dll declares no length)",
                                          RELEASE)));
    EXPECT_EQ(transport.requests,
              (std::vector<std::string>{"HEAD " + PRIMARY + "a.dll", "HEAD " + PRIMARY + "b.dll",
                                        "HEAD " + RELEASE + "b.dll", "HEAD " + RELEASE + "c.dll",
                                        "GET " + RELEASE + "c.dll"}));
}

// Signed sizes are the plan's and need no probe; a plan once built is the
// run's, without another request.
TEST_F(SourcePolicyTest, ThePlanTakesSignedSizesAndIsBuiltOnce) {
    settings.release_keys = {std::string(signed_vector::KEY)};
    transport.serve(PRIMARY + "windows/manifest.json", std::string(signed_vector::MANIFEST));
    transport.serve(PRIMARY + "windows/manifest.json.sig", std::string(signed_vector::SIGNATURE));
    net::InstallPlanCache cache;
    // `nullopt` says that no release is recorded, so sequence 5 is accepted.
    const net::FreshnessInputs freshness{
        .installed_sequence = []() -> std::expected<std::optional<std::uint64_t>, std::string> { return std::nullopt; }};

    const auto first = net::fetch_install_plan(transport, settings, cache, {}, freshness);
    // A copy taken between the two calls, so that a request made by the second call would show as
    // a difference at the end.
    const auto requests = transport.requests;
    const auto second = net::fetch_install_plan(transport, settings, cache, {}, freshness);

    ASSERT_TRUE(first.has_value()) << first.error();
    EXPECT_EQ(first->sizes, (std::map<std::string, std::uint64_t>{{"Fenwix.exe", 15}}));
    EXPECT_EQ(first->sequence, 5u);
    EXPECT_EQ(requests, (std::vector<std::string>{"GET " + PRIMARY + "windows/manifest.json",
                                                  "GET " + PRIMARY + "windows/manifest.json.sig"}));
    EXPECT_EQ(second, first);
    EXPECT_EQ(transport.requests, requests);
}

// A volume that cannot hold the release and the reserve fails the
// installation before its first download, in the same words.
TEST_F(SourcePolicyTest, AnInstallationThatCannotFitFailsBeforeTheFirstDownload) {
    // The entry has no size and no key is set, so the 7 bytes of `program` become known through a
    // probe, and the 7 B in the error shows that the room check counts them.
    transport.serve(PRIMARY + "windows/manifest.json",
                    fmt::format(R"({{"version": "2.0", "updater_hash": "u", "files": [{{"path": "Fenwix.exe", )"
                                R"("sha256": "{}", "url": "{}Fenwix.exe"}}]}})",
                                sha256_of("program"), PRIMARY));
    transport.serve(PRIMARY + "Fenwix.exe", "program");
    const auto free_bytes = platform::free_bytes_of(folder.path());
    ASSERT_TRUE(free_bytes.has_value());
    net::NetOptions options;
    options.free_space_reserve = *free_bytes + (std::uint64_t{1} << 30);
    net::InstallPlanCache cache;
    net::SourceNetwork network(transport, settings, cache, options);
    InstallServices services = default_install_services(network);
    // Replaced so that the outcome does not depend on what is running on the host.
    services.is_app_running = [] { return false; };
    std::vector<std::string> lines;
    // A report's payload can hold other types than text; the text lines are kept and the rest is
    // dropped.
    InstallReporter reporter([&](ProgressReport report) {
        if (const auto* line = std::get_if<std::string>(&report.payload)) {
            lines.push_back(*line);
        }
    });
    const fs::path install_dir = folder / "Fenwix";

    const auto outcome = run_install(InstallRequest{platform::display_text(install_dir), false, false}, reporter, services);

    ASSERT_FALSE(outcome.has_value());
    EXPECT_TRUE(outcome.error().starts_with(fmt::format("not enough free space on the disk of {}: 7 B needed, ",
                                                        platform::display_text(install_dir))))
        << outcome.error();
    EXPECT_EQ(lines, std::vector<std::string>{"Preparing installation..."});
    // The size probe may send a HEAD for this url, so the GETs are counted and not all requests.
    EXPECT_EQ(std::ranges::count(transport.requests, "GET " + PRIMARY + "Fenwix.exe"), 0);
}

}  // namespace
}  // namespace fenwix::test
