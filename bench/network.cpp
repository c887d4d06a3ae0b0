// Compares the network layer with the curl command line against one local
// HTTPS server in this process:
//   (a) a large download with download_file and with `curl -o`;
//   (b) the install plan of a 1,000-file manifest (a fresh client for every
//       request, as the installer must) against 1,000 HEAD requests that
//       `curl` sends over one reused connection, the floor for this work;
// each with and without TLS session resumption across the fresh clients.
// Prints figures and ratios; it never fails on a time.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "installer/net/curl_fetch.h"
#include "installer/sources/install_plan.h"
#include "installer/net/tls_session_cache.h"
#include "support/file_text.h"
#include "support/https_server.h"
#include "support/subprocess.h"
#include "support/temp_dir.h"

namespace {

using namespace fenwix;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double run_curl(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"/usr/bin/curl", "--silent", "--show-error", "--fail",
                                  "--cacert", test::test_certificates().ca.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    const auto start = Clock::now();
    const auto result = test::run_process(argv);
    const double elapsed = seconds_since(start);
    if (!result.exited || result.exit_code != 0) {
        std::fprintf(stderr, "curl failed: %s\n", result.err.c_str());
        std::exit(1);
    }
    return elapsed;
}

}  // namespace

int main(int argc, char** argv) {
    const std::uint64_t download_bytes = argc > 1 ? std::stoull(argv[1]) : (1ull << 30);
    const int files = argc > 2 ? std::stoi(argv[2]) : 1000;
    const int rounds = argc > 3 ? std::stoi(argv[3]) : 3;

    test::HttpsServer server;
    test::TempDir folder;
    const Settings settings{server.url("/files/app/"), server.url("/o/r/releases/latest/download/"),
                            test::test_certificates().ca.string()};

    // (a) one large file.
    server.route("/files/app/big.bin", test::Route::generated(download_bytes));
    const auto big_url = server.url("/files/app/big.bin");
    const auto target = folder / "big.bin";
    double best_ours = 1e9;
    double best_curl = 1e9;
    for (int round = 0; round < rounds; ++round) {
        const auto start = Clock::now();
        const auto done = net::download_file(settings, {big_url}, target, {});
        const double ours = seconds_since(start);
        if (!done || std::filesystem::file_size(target) != download_bytes) {
            std::fprintf(stderr, "download_file failed: %s\n", done ? "short file" : done.error().c_str());
            return 1;
        }
        std::filesystem::remove(target);
        const double curl = run_curl({"-o", target.string(), big_url});
        std::filesystem::remove(target);
        best_ours = std::min(best_ours, ours);
        best_curl = std::min(best_curl, curl);
        fmt::print("download round {}: download_file {:.3f} s, curl {:.3f} s\n", round + 1, ours, curl);
    }
    const double mib = static_cast<double>(download_bytes) / (1 << 20);
    fmt::print("download {:.0f} MiB, best of {}: download_file {:.1f} MiB/s, curl {:.1f} MiB/s, ratio {:.3f}\n", mib,
               rounds, mib / best_ours, mib / best_curl, best_curl / best_ours);

    // (b) the plan of a many-file manifest.
    std::string entries;
    std::string head_config;
    for (int i = 0; i < files; ++i) {
        const auto name = fmt::format("file{:04}.bin", i);
        server.route("/files/app/" + name, test::Route::file(std::string(100 + static_cast<std::size_t>(i), 'x')));
        entries += fmt::format(R"({}{{"path": "bin/{}", "sha256": "{}", "url": "{}"}})", i == 0 ? "" : ",", name,
                               std::string(64, '0'), settings.primary_base + name);
        head_config += fmt::format("url = \"{}\"\noutput = \"/dev/null\"\n", settings.primary_base + name);
    }
    server.route("/files/app/windows/manifest.json",
                 test::Route::file(fmt::format(R"({{"version": "bench", "updater_hash": "", "files": [{}]}})",
                                               entries)));
    test::write_file(folder / "heads.conf", head_config);

    double best_plain = 1e9;
    double best_resumed = 1e9;
    double best_reused = 1e9;
    for (int round = 0; round < rounds; ++round) {
        double times[2] = {0, 0};
        for (const bool resume : {false, true}) {
            net::TlsSessionCache sessions;
            net::NetOptions options;
            options.tls_sessions = resume ? &sessions : nullptr;
            net::InstallPlanCache cache;
            const auto start = Clock::now();
            const auto plan = net::fetch_install_plan(settings, cache, options);
            const double elapsed = seconds_since(start);
            if (!plan || plan->sizes.size() != static_cast<std::size_t>(files) ||
                plan->sizes.begin()->second != 100) {
                std::fprintf(stderr, "plan failed: %s\n", plan ? "wrong sizes" : plan.error().c_str());
                return 1;
            }
            times[resume ? 1 : 0] = elapsed;
            (resume ? best_resumed : best_plain) = std::min(resume ? best_resumed : best_plain, elapsed);
        }
        const double reused = run_curl({"--head", "--config", (folder / "heads.conf").string()});
        best_reused = std::min(best_reused, reused);
        fmt::print("plan round {}: fresh clients {:.3f} s, with TLS resumption {:.3f} s, curl HEADs {:.3f} s\n",
                   round + 1, times[0], times[1], reused);
    }
    fmt::print("plan of {} files, best of {}: fresh clients {:.3f} s, with TLS resumption {:.3f} s, "
               "{} HEADs on one connection (curl) {:.3f} s\n",
               files, rounds, best_plain, best_resumed, files, best_reused);
    fmt::print("plan ratio (reused connection / plan): without resumption {:.3f}, with resumption {:.3f}\n",
               best_reused / best_plain, best_reused / best_resumed);
    return 0;
}
