#include "installer/running_instance.h"

#include <gtest/gtest.h>

namespace fenwix {
namespace {

using Snapshot = std::vector<std::optional<std::filesystem::path>>;

TEST(RunningInstance, MatchesTheFileNameInAnyCaseFromAnyFolderOnly) {
    struct Case {
        const char* path;
        bool running;
    };
    const Case cases[] = {
        {"/opt/fenwix/Fenwix.exe", true},
        {"/home/u/Downloads/FENWIX.EXE", true},
        {"/x/fenwix.exe", true},
        {"/x/Fenwix.exe.tmp", false},
        {"/x/Fenwix.exe ", false},
        {"/x/MyFenwix.exe", false},
        {"/x/Fenwix", false},
        {"/x/Fenwix.exe/", false},  // a folder's path, not a file name
    };
    for (const Case& c : cases) {
        EXPECT_EQ(is_app_running(Snapshot{std::filesystem::path(c.path)}), c.running) << c.path;
    }
    EXPECT_FALSE(is_app_running(Snapshot{std::nullopt, std::nullopt}));
    EXPECT_TRUE(is_app_running(Snapshot{std::nullopt, std::filesystem::path("/bin/sh"),
                                        std::filesystem::path("/a/FeNwIx.ExE")}));
}

}  // namespace
}  // namespace fenwix
