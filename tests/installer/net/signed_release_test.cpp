// Signed releases against the real HTTPS server: which manifest sources count
// when the build holds release keys, how a refused source hands over to the
// next, the signed sizes of downloads, and that a build without keys does
// exactly what it did before signing existed.

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "installer/install_pipeline.h"
#include "installer/net/curl_network.h"
#include "installer/net/curl_fetch.h"
#include "installer/sources/install_plan.h"
#include "manifest/file_digest.h"
#include "manifest/signature_file.h"
#include "net_test_support.h"
#include "support/file_text.h"
#include "support/host_home.h"
#include "support/release_signer.h"
#include "support/temp_dir.h"

namespace fenwix::test {
namespace {

namespace fs = std::filesystem;

class SignedReleaseTest : public NetTest {
protected:
    SignedReleaseTest() { settings.release_keys = {signer.public_pem()}; }

    // A manifest of one file in the form the release tool writes when it signs.
    std::string signed_manifest(const std::string& version, std::uint64_t sequence,
                                const std::string& extra_members = "") const {
        return fmt::format(R"({{"version": "{}", "updater_hash": "", "sequence": {}{}, "files": [)"
                           R"({{"path": "Fenwix.exe", "sha256": "{}", "url": "{}", "size": {}}}]}})",
                           version, sequence, extra_members, sha256_of(program), settings.primary_base + "Fenwix.exe",
                           program.size());
    }

    void serve(const std::string& manifest_path, const std::string& text, const std::string& signature) {
        server.route(manifest_path, Route::file(text));
        server.route(manifest_path + ".sig", Route::file(signature));
    }
    void serve_signed(const std::string& manifest_path, const std::string& text) {
        serve(manifest_path, text, signer.signature_file(text));
    }

    std::vector<std::string> warnings() const {
        std::vector<std::string> texts;
        for (const auto& record : net_records()) {
            if (record.level == log::Level::Warn) {
                texts.push_back(record.message);
            }
        }
        return texts;
    }

    static std::string sha256_of(const std::string& bytes) {
        TempDir dir;
        write_file(dir / "f", bytes);
        return sha256_file(dir / "f").value();
    }

    // The installation's uninstall entry, protocol and links go to a home of the test's own.
    HostHome home;
    // What this user's record of the installed sequence answers.
    std::expected<std::optional<std::uint64_t>, std::string> installed = std::nullopt;
    net::FreshnessInputs freshness{.installed_sequence = [this] { return installed; }};
    ReleaseSigner signer;
    std::string program = "#!/bin/sh\necho Fenwix\n";
};

TEST_F(SignedReleaseTest, AGoodSignatureCarriesSequenceAndSizes) {
    serve_signed(primary_manifest_path(), signed_manifest("2.0", 12, R"(, "expires": "2999-01-01T00:00:00Z")"));

    const auto manifest = net::fetch_manifest(settings, {}, freshness);

    ASSERT_TRUE(manifest.has_value()) << manifest.error() << "\n" << ::testing::PrintToString(warnings());
    EXPECT_EQ(manifest->version, "2.0");
    EXPECT_EQ(manifest->sequence, 12u);
    ASSERT_EQ(manifest->files.size(), 1u);
    EXPECT_EQ(manifest->files[0].signed_size, program.size());
    EXPECT_TRUE(warnings().empty());
    EXPECT_EQ(server.count("GET " + primary_manifest_path() + ".sig"), 1u);
    EXPECT_EQ(server.count("GET " + release_manifest_path()), 0u);
}

// With keys built in, the sizes the Preview page shows and the uninstall
// entry records are the signed ones, not what a source answers to a probe;
// and with every size signed, no probe is sent at all.
TEST_F(SignedReleaseTest, SignedSizesAreThePlansSizesAndNoSourceIsProbed) {
    serve_signed(primary_manifest_path(), signed_manifest("2.0", 12));
    // A source that would claim a larger file.
    server.route("/files/app/Fenwix.exe", Route::file(program + std::string(1 << 20, '#')));

    net::InstallPlanCache cache;
    const auto plan = net::fetch_install_plan(settings, cache, {}, freshness);

    ASSERT_TRUE(plan.has_value()) << plan.error();
    EXPECT_EQ(plan->sizes, (std::map<std::string, std::uint64_t>{{"Fenwix.exe", program.size()}}));
    for (const auto& request : server.requests()) {
        EXPECT_FALSE(request.starts_with("HEAD ")) << request;
        EXPECT_FALSE(request.ends_with("Fenwix.exe")) << request;
    }
}

// Each way a source can fail the signed path: that source is refused with a
// Warn record and the second source is used.
TEST_F(SignedReleaseTest, ARefusedSourceHandsOverToTheNext) {
    const ReleaseSigner stranger;
    const std::string good = signed_manifest("2.0", 12);
    std::string changed = good;
    changed[changed.find("2.0")] = '3';
    struct Case {
        const char* name;
        std::string text;
        std::optional<std::string> signature;  // nothing: no .sig at all
        std::string warning;
    };
    const std::string sig_url = settings.primary_base + "windows/manifest.json.sig";
    const Case cases[] = {
        {"no .sig", good, std::nullopt,
         "signature check failed: " + sig_url + ": request failed: The requested URL returned error: 404"},
        {"a key that is not built in", good, stranger.signature_file(good),
         "signature check failed: signed only by key(s) this build does not trust (" + stranger.id() + ")"},
        {"one byte of the manifest changed", changed, signer.signature_file(good),
         "signature check failed: the signature by key " + signer.id() + " does not match the manifest"},
        {"a malformed .sig", good, "fenwix-release-signature 1\necdsa-p256-sha256 00 00\n",
         "signature check failed: line 2 is not `ecdsa-p256-sha256 <key id: 64 hex digits> <r||s: 128 hex digits>`"},
        {"a .sig larger than any signature file", good, std::string(SIGNATURE_MAX_BYTES + 1, 'x'),
         "signature check failed: " + sig_url + ": failed to read body: response body is larger than 16384 bytes"},
        {"expired", signed_manifest("2.0", 12, R"(, "expires": "2001-02-03T04:05:06Z")"), std::nullopt,
         "the manifest expired at 2001-02-03T04:05:06Z"},
        {"signed without a sequence", R"({"version": "2.0", "updater_hash": "", "files": []})", std::nullopt,
         "invalid signed manifest: the signed manifest has no `sequence`"},
    };
    serve_signed(release_manifest_path(), signed_manifest("from the release", 12));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        logs.clear();
        server.route(primary_manifest_path(), Route::file(c.text));
        server.route(primary_manifest_path() + ".sig",
                     c.signature ? Route::file(*c.signature)
                     : c.warning.starts_with("signature check failed: " + sig_url)
                         ? Route::failing(404)
                         : Route::file(signer.signature_file(c.text)));

        const auto manifest = net::fetch_manifest(settings, {}, freshness);

        ASSERT_TRUE(manifest.has_value()) << manifest.error();
        EXPECT_EQ(manifest->version, "from the release");
        EXPECT_EQ(warnings(), (std::vector<std::string>{fmt::format("Manifest source {} failed: {}",
                                                                    settings.primary_base + "windows/manifest.json",
                                                                    c.warning)}));
    }
}

TEST_F(SignedReleaseTest, WhenNoSourceIsLeftTheLastErrorIsTheSecondSources) {
    serve(primary_manifest_path(), signed_manifest("2.0", 1), "not a signature\n");
    server.route(release_manifest_path(), Route::file(signed_manifest("2.0", 1)));

    const auto manifest = net::fetch_manifest(settings, {}, freshness);

    ASSERT_FALSE(manifest.has_value());
    EXPECT_EQ(manifest.error(), "all manifest sources failed (last error: signature check failed: " +
                                    settings.release_base + "windows__manifest.json.sig: request failed: "
                                    "The requested URL returned error: 404)");
}

// The sequence is kept after an install, and a source that later serves an
// older release is refused while the other source's newer one is taken. The
// first install also meets a download source whose body passes its signed size.
TEST_F(SignedReleaseTest, AfterAnInstallALowerSequenceIsRefused) {
    serve_signed(primary_manifest_path(), signed_manifest("2.0", 7));
    serve_signed(release_manifest_path(), signed_manifest("2.0", 7));
    server.route("/files/app/Fenwix.exe", Route::file(program + std::string(1 << 20, '#')));
    server.route("/fenwix/releases/releases/latest/download/Fenwix.exe", Route::file(program));

    net::InstallPlanCache first_cache;
    net::CurlNetwork network(settings, first_cache, {}, freshness);
    InstallServices services = default_install_services(network);
    services.is_app_running = [] { return false; };
    services.record_release_sequence = [this](std::uint64_t sequence) -> std::expected<void, std::string> {
        installed = sequence;
        return {};
    };
    InstallReporter reporter{[](ProgressReport) {}};
    const auto done = run_install(InstallRequest{(home / "Fenwix").string(), false, false}, reporter, services);

    ASSERT_TRUE(done.has_value()) << done.error();
    EXPECT_EQ(read_file(home / "Fenwix/Fenwix.exe"), program);
    EXPECT_EQ(installed.value(), std::optional<std::uint64_t>(7));
    const auto too_long = warnings();
    ASSERT_EQ(too_long.size(), 1u);
    EXPECT_EQ(too_long[0], fmt::format("Download source {0} failed: failed to read download for {0}: the body is "
                                       "larger than its signed size of {1} byte(s)",
                                       settings.primary_base + "Fenwix.exe", program.size()));

    logs.clear();
    serve_signed(primary_manifest_path(), signed_manifest("1.0", 6));
    serve_signed(release_manifest_path(), signed_manifest("3.0", 8));
    net::InstallPlanCache second_cache;
    const auto plan = net::fetch_install_plan(settings, second_cache, {}, freshness);

    ASSERT_TRUE(plan.has_value()) << plan.error();
    EXPECT_EQ(plan->version, "3.0");
    EXPECT_EQ(plan->sequence, 8u);
    EXPECT_EQ(warnings(), (std::vector<std::string>{fmt::format(
                              "Manifest source {} failed: manifest sequence 6 is lower than 7, the release "
                              "installed before",
                              settings.primary_base + "windows/manifest.json")}));
}

// A first source that serves the signed file with one byte changed (a stale
// mirror copy) hands over to the second, which serves the signed bytes; when
// both serve wrong bytes, the installation fails with the digest of the last.
TEST_F(SignedReleaseTest, AWrongByteOnTheFirstSourceIsInstalledFromTheSecond) {
    std::string changed = program;
    changed[5] ^= 0x20;
    std::string other = program;
    other[7] ^= 0x20;
    serve_signed(primary_manifest_path(), signed_manifest("2.0", 7));
    server.route("/files/app/Fenwix.exe", Route::file(changed));
    const std::string primary_url = settings.primary_base + "Fenwix.exe";
    for (const bool second_is_right : {true, false}) {
        SCOPED_TRACE(second_is_right ? "the second source is right" : "both are wrong");
        logs.clear();
        server.clear_requests();
        server.route("/fenwix/releases/releases/latest/download/Fenwix.exe", Route::file(second_is_right ? program : other));
        const fs::path folder = home / (second_is_right ? "Fenwix" : "Fenwix2");
        net::InstallPlanCache cache;
        net::CurlNetwork network(settings, cache, {}, freshness);
        InstallServices services = default_install_services(network);
        services.is_app_running = [] { return false; };
        std::vector<std::string> lines;
        InstallReporter reporter{[&](ProgressReport report) {
            if (const auto* line = std::get_if<std::string>(&report.payload)) {
                lines.push_back(*line);
            }
        }};

        const auto done = run_install(InstallRequest{folder.string(), false, false}, reporter, services);

        EXPECT_EQ(server.count("GET /files/app/Fenwix.exe"), 1u);
        EXPECT_EQ(server.count("GET /fenwix/releases/releases/latest/download/Fenwix.exe"), 1u);
        const std::vector<std::string> file_lines(lines.begin() + 1, lines.begin() + 3);
        EXPECT_EQ(file_lines, (std::vector<std::string>{"Downloading Fenwix.exe...", "Verifying Fenwix.exe..."}));
        const auto warned = warnings();
        ASSERT_FALSE(warned.empty());
        EXPECT_EQ(warned[0], fmt::format("Download source {0} failed: hash mismatch for {0}: expected {1}, got {2}",
                                         primary_url, sha256_of(program), sha256_of(changed)));
        if (second_is_right) {
            ASSERT_TRUE(done.has_value()) << done.error();
            EXPECT_EQ(read_file(folder / "Fenwix.exe"), program);
            EXPECT_EQ(warned.size(), 1u);
        } else {
            ASSERT_FALSE(done.has_value());
            EXPECT_EQ(done.error(), fmt::format("hash mismatch for Fenwix.exe: expected {}, got {}", sha256_of(program),
                                                sha256_of(other)));
            EXPECT_FALSE(fs::exists(folder / "Fenwix.exe.tmp"));
            EXPECT_FALSE(fs::exists(folder / "Fenwix.exe"));
        }
    }
}

// A record that cannot be read, or none given at all, fails the source
// rather than skip the rollback check.
TEST_F(SignedReleaseTest, AnInstalledSequenceThatCannotBeKnownFailsTheSource) {
    serve_signed(primary_manifest_path(), signed_manifest("2.0", 7));
    struct Case {
        const char* name;
        net::FreshnessInputs inputs;
        std::string error;
    };
    const Case cases[] = {
        {"unreadable record",
         {.installed_sequence = [] { return std::unexpected(std::string("the installed release sequence `seven` is not a number")); }},
         "the installed release sequence `seven` is not a number"},
        {"no record given", {}, "the installed release sequence is not known"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        logs.clear();

        const auto manifest = net::fetch_manifest(settings, {}, c.inputs);

        ASSERT_FALSE(manifest.has_value());
        const auto failures = warnings();
        ASSERT_FALSE(failures.empty());
        EXPECT_EQ(failures[0], "Manifest source " + settings.primary_base + "windows/manifest.json failed: " + c.error);
    }
}

// The clock the fetch is given decides expiry, not the machine's.
TEST_F(SignedReleaseTest, ExpiryIsJudgedByTheGivenTime) {
    using namespace std::chrono;
    serve_signed(primary_manifest_path(), signed_manifest("2.0", 7, R"(, "expires": "2030-01-01T00:00:00Z")"));
    serve_signed(release_manifest_path(), signed_manifest("from the release", 7));
    const auto expiry = sys_days(year(2030) / 1 / 1);

    freshness.now = [&] { return expiry - seconds(1); };
    const auto before = net::fetch_manifest(settings, {}, freshness);
    freshness.now = [&] { return expiry; };
    const auto at = net::fetch_manifest(settings, {}, freshness);

    ASSERT_TRUE(before.has_value()) << before.error();
    EXPECT_EQ(before->version, "2.0");
    ASSERT_TRUE(at.has_value()) << at.error();
    EXPECT_EQ(at->version, "from the release");
}

// A download that passes its signed size stops within one buffer of it,
// whether or not the response declared its length; the exact size passes.
TEST_F(SignedReleaseTest, ADownloadStopsAtItsSignedSize) {
    TempDir dir;
    const std::uint64_t signed_size = 100'000;
    struct Case {
        const char* name;
        Route route;
        bool passes;
    };
    const Case cases[] = {
        {"declared, exactly the size", Route::generated(signed_size), true},
        {"not declared, exactly the size", Route::file_without_length(std::string(signed_size, 'x')), true},
        {"declared, 1 GiB", Route::generated(std::uint64_t{1} << 30), false},
        {"not declared, 4 MiB", Route::file_without_length(std::string(4 << 20, 'x')), false},
        {"not declared, one byte over", Route::file_without_length(std::string(signed_size + 1, 'x')), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.route("/files/app/big.bin", c.route);
        std::uint64_t most = 0;
        const auto done = net::download_file(settings, {server.url("/files/app/big.bin")}, dir / "big.bin",
                                             [&](std::uint64_t written, std::uint64_t) { most = std::max(most, written); },
                                             {}, DownloadLimits{signed_size});
        EXPECT_LE(most, signed_size);
        if (c.passes) {
            ASSERT_TRUE(done.has_value()) << done.error();
            EXPECT_EQ(fs::file_size(dir / "big.bin"), signed_size);
        } else {
            ASSERT_FALSE(done.has_value());
            EXPECT_NE(done.error().find("the body is larger than its signed size of 100000 byte(s)"),
                      std::string::npos)
                << done.error();
            EXPECT_FALSE(fs::exists(dir / "big.bin"));
        }
    }
}

// Without keys: no signature is asked for, signed members are ignored like
// any unknown key, and the records are those of every unsigned fetch.
TEST_F(SignedReleaseTest, ABuildWithoutKeysBehavesAsBefore) {
    settings.release_keys.clear();
    server.route(primary_manifest_path(),
                 Route::file(signed_manifest("2.0", 7, R"(, "expires": "2001-02-03T04:05:06Z")")));

    const auto manifest = net::fetch_manifest(settings);

    ASSERT_TRUE(manifest.has_value()) << manifest.error();
    EXPECT_EQ(manifest->sequence, std::nullopt);
    EXPECT_EQ(manifest->files[0].signed_size, std::nullopt);
    EXPECT_EQ(server.requests(), (std::vector<std::string>{"GET " + primary_manifest_path()}));
    const std::string url = settings.primary_base + "windows/manifest.json";
    EXPECT_EQ(net_records(), (std::vector<CapturedRecord>{
                                 {log::Level::Info, "FenwixInstaller::net", "Fetching manifest from " + url},
                                 {log::Level::Info, "FenwixInstaller::net", "Manifest 2.0 fetched from " + url},
                             }));
}

}  // namespace
}  // namespace fenwix::test
