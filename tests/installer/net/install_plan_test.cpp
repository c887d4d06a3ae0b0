#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "installer/net/curl_network.h"
#include "installer/net/curl_fetch.h"
#include "installer/sources/install_plan.h"
#include "net_test_support.h"
#include "support/file_text.h"
#include "support/temp_dir.h"

namespace fenwix::test {
namespace {

// Lets a test hold the server's answers until it has seen what it waits for.
class Gate {
public:
    void open() {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        changed_.notify_all();
    }
    // Bounded, so a broken implementation fails the test instead of hanging it.
    bool wait_open() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(20), [this] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
};

bool wait_for_requests(const HttpsServer& server, const std::string& request, std::size_t count) {
    for (int i = 0; i < 2000; ++i) {
        if (server.count(request) >= count) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

using net::InstallPlanCache;

class InstallPlanTest : public NetTest {
protected:
    std::string asset(const std::string& name) const { return settings.primary_base + name; }
    std::string release_asset(const std::string& name) const { return settings.release_base + name; }
    std::string digest() const { return std::string(64, '0'); }

    // Four files whose sizes come from different answers.
    void serve_release() {
        server.route("/files/app/core.dll", Route::file(std::string(5'000, 'c')));
        auto no_head_length = Route::file(std::string(700, 'r'));
        no_head_length.head = Route::Head::NoLength;
        server.route("/files/app/readme.txt", no_head_length);
        // Its own url fails; the release asset answers.
        server.route("/fenwix/releases/releases/latest/download/data__pack.bin", Route::file(std::string(90, 'p')));
        manifest = manifest_json("4.2", {{"engine/core.dll", digest(), asset("core.dll")},
                                         {"Readme.txt", digest(), asset("readme.txt")},
                                         {"data/pack.bin", digest(), asset("pack.bin")},
                                         {"a#b.dat", digest(), asset("missing.dat")}});
        server.route(primary_manifest_path(), Route::file(manifest));
    }

    InstallPlanCache cache;
    std::string manifest;
};

TEST_F(InstallPlanTest, ManifestWithTheSizeOfEveryFile) {
    serve_release();

    const auto plan = net::fetch_install_plan(settings, cache);

    ASSERT_TRUE(plan.has_value()) << plan.error();
    EXPECT_EQ(plan->version, "4.2");
    EXPECT_EQ(plan->updater_hash, "u-4.2");
    ASSERT_EQ(plan->files.size(), 4u);
    EXPECT_EQ(plan->files[0].path, "engine/core.dll");
    EXPECT_EQ(plan->files[3].path, "a#b.dat");
    // Byte order: upper case before lower case, "#" before letters.
    EXPECT_EQ(std::vector(plan->sizes.begin(), plan->sizes.end()),
              (std::vector<std::pair<const std::string, std::uint64_t>>{
                  {"Readme.txt", 700}, {"a#b.dat", 0}, {"data/pack.bin", 90}, {"engine/core.dll", 5'000}}));
    EXPECT_EQ(server.requests(), (std::vector<std::string>{
                                     "GET " + primary_manifest_path(),
                                     "HEAD /files/app/core.dll",
                                     "HEAD /files/app/readme.txt",
                                     "GET /files/app/readme.txt",
                                     "HEAD /files/app/pack.bin",
                                     "HEAD /fenwix/releases/releases/latest/download/data__pack.bin",
                                     "HEAD /files/app/missing.dat",
                                 }));
    EXPECT_EQ(cache.load(), *plan);
}

TEST_F(InstallPlanTest, CachedPlanIsReturnedWithoutAnyRequest) {
    serve_release();
    const auto first = net::fetch_install_plan(settings, cache);
    ASSERT_TRUE(first.has_value()) << first.error();
    server.clear_requests();
    server.route(primary_manifest_path(), Route::file(manifest_json("changed on the server", {})));

    const auto second = net::fetch_install_plan(settings, cache);

    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(*second, *first);
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(InstallPlanTest, FailedBuildIsNotRemembered) {
    const auto failed = net::fetch_install_plan(settings, cache);
    ASSERT_FALSE(failed.has_value());
    EXPECT_TRUE(failed.error().starts_with("all manifest sources failed (last error: request failed: "))
        << failed.error();
    EXPECT_EQ(cache.load(), std::nullopt);

    serve_release();
    server.clear_requests();
    const auto retried = net::fetch_install_plan(settings, cache);

    ASSERT_TRUE(retried.has_value()) << retried.error();
    EXPECT_EQ(server.count("GET " + primary_manifest_path()), 1u);
}

TEST_F(InstallPlanTest, EntryRulesFailThePlanBeforeAnyProbe) {
    server.route(primary_manifest_path(),
                 Route::file(manifest_json("dup", {{"Bin/App.DLL", digest(), asset("a.dll")},
                                                   {"bin\\\\app.dll", digest(), asset("b.dll")}})));
    server.route(release_manifest_path(), Route::file(manifest_json("never fetched", {})));

    const auto plan = net::fetch_install_plan(settings, cache);

    ASSERT_FALSE(plan.has_value());
    EXPECT_EQ(plan.error(), "manifest lists `bin\\app.dll` more than once");
    EXPECT_EQ(server.requests(), std::vector<std::string>{"GET " + primary_manifest_path()});
    EXPECT_EQ(cache.load(), std::nullopt);
}

TEST_F(InstallPlanTest, TwoCallsAtOnceOnAnEmptyCacheBothFetch) {
    serve_release();
    Gate both_arrived;
    auto held = Route::file(manifest);
    held.before_answer = [&] {
        if (server.count("GET " + primary_manifest_path()) >= 2) {
            both_arrived.open();
        }
        both_arrived.wait_open();
    };
    server.route(primary_manifest_path(), held);

    std::expected<InstallPlan, std::string> results[2];
    std::thread first([&] { results[0] = net::fetch_install_plan(settings, cache); });
    std::thread second([&] { results[1] = net::fetch_install_plan(settings, cache); });
    first.join();
    second.join();

    ASSERT_TRUE(results[0].has_value()) << results[0].error();
    ASSERT_TRUE(results[1].has_value()) << results[1].error();
    EXPECT_EQ(*results[0], *results[1]);
    // Neither waited for the other: both were in the network at once.
    EXPECT_EQ(server.count("GET " + primary_manifest_path()), 2u);
    EXPECT_EQ(cache.load(), *results[0]);
}

TEST_F(InstallPlanTest, CacheStaysUsableWhileAPlanIsBeingBuilt) {
    serve_release();
    Gate release_manifest_answer;
    auto held = Route::file(manifest);
    held.before_answer = [&] { release_manifest_answer.wait_open(); };
    server.route(primary_manifest_path(), held);

    std::expected<InstallPlan, std::string> built;
    std::thread builder([&] { built = net::fetch_install_plan(settings, cache); });
    ASSERT_TRUE(wait_for_requests(server, "GET " + primary_manifest_path(), 1));
    // The builder is inside the network now; the cache must not be locked.
    const InstallPlan placeholder{"placeholder", "", {}, {}};
    cache.store(placeholder);
    const auto seen = cache.load();
    release_manifest_answer.open();
    builder.join();

    EXPECT_EQ(seen, placeholder);
    ASSERT_TRUE(built.has_value()) << built.error();
    EXPECT_EQ(cache.load(), *built);
}

TEST_F(InstallPlanTest, PipelineSeesTheNetworkThroughItsInterface) {
    serve_release();
    net::CurlNetwork curl(settings, cache);
    Network& network = curl;
    TempDir folder;

    const auto plan = network.fetch_install_plan();
    ASSERT_TRUE(plan.has_value()) << plan.error();
    const auto& core = plan->files[0];
    const auto sources = network.download_sources(core);
    ASSERT_EQ(sources, (std::vector<std::string>{asset("core.dll"), release_asset("engine__core.dll")}));
    std::uint64_t last_count = 0;
    const auto done =
        network.download_file(sources, folder / "core.dll.tmp", [&](std::uint64_t written, std::uint64_t) {
            last_count = written;
        }, DownloadLimits{});

    ASSERT_TRUE(done.has_value()) << done.error();
    EXPECT_EQ(read_file(folder / "core.dll.tmp"), std::string(5'000, 'c'));
    EXPECT_EQ(last_count, 5'000u);
}

}  // namespace
}  // namespace fenwix::test
