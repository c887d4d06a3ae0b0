#include "installer/lazy_network.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "support/folder_network.h"

namespace fenwix {
namespace {

TEST(LazyNetworkTest, PrepareMakesItOnceAndEveryCallReachesTheOneNetworkMade) {
    int made = 0;
    test::FolderNetwork* inner = nullptr;
    LazyNetwork network([&] {
        ++made;
        auto folder = std::make_unique<test::FolderNetwork>();
        folder->add("Fenwix.exe", "program");
        folder->mirrors["https://primary.test/files/app/Fenwix.exe"] = "https://mirror.test/Fenwix.exe";
        inner = folder.get();
        return folder;
    });
    EXPECT_EQ(made, 0);
    network.prepare();
    EXPECT_EQ(made, 1);

    const auto plan = network.fetch_install_plan();
    ASSERT_TRUE(plan.has_value()) << plan.error();
    EXPECT_EQ(plan->version, "1.4.0");
    ASSERT_EQ(plan->files.size(), 1u);

    EXPECT_EQ(network.download_sources(plan->files[0]),
              (std::vector<std::string>{"https://primary.test/files/app/Fenwix.exe", "https://mirror.test/Fenwix.exe"}));
    inner->room = std::unexpected(std::string("not enough room"));
    EXPECT_EQ(network.check_room("/data", 4096), std::unexpected(std::string("not enough room")));
    const auto missing = network.download_file({"https://primary.test/none"}, "/nonexistent-folder/file", {}, {});
    EXPECT_FALSE(missing.has_value());
    network.prepare();
    EXPECT_EQ(made, 1);
    EXPECT_EQ(inner->plan_requests, 1);
    EXPECT_EQ(inner->room_asked, (std::vector<std::uint64_t>{4096}));
    EXPECT_EQ(inner->download_requests, 1);
}

// The first request, the summary prefetch's, makes the network; a request
// made meanwhile waits for it instead of finding none or making a second one.
TEST(LazyNetworkTest, ACallMadeWhileTheNetworkIsBeingMadeWaitsForIt) {
    std::mutex mutex;
    std::condition_variable changed;
    bool making = false;
    bool release = false;
    std::atomic<int> made{0};
    LazyNetwork network([&] {
        ++made;
        std::unique_lock lock(mutex);
        making = true;
        changed.notify_all();
        changed.wait(lock, [&] { return release; });
        return std::make_unique<test::FolderNetwork>();
    });

    std::expected<InstallPlan, std::string> first = std::unexpected(std::string("not run"));
    std::expected<void, std::string> second = std::unexpected(std::string("not run"));
    std::thread prefetch([&] { first = network.fetch_install_plan(); });
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return making; });
    }
    std::thread install([&] { second = network.check_room("/data", 1); });
    {
        std::lock_guard lock(mutex);
        release = true;
    }
    changed.notify_all();
    prefetch.join();
    install.join();

    EXPECT_EQ(made, 1);
    ASSERT_TRUE(first.has_value()) << first.error();
    EXPECT_EQ(first->version, "1.4.0");
    EXPECT_TRUE(second.has_value()) << second.error();
}

}  // namespace
}  // namespace fenwix
