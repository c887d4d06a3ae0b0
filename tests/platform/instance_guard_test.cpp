// The guard that keeps two setup programs of one user apart, against the
// host's lock files and, in the Windows check, Windows' named mutexes.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/instance_guard.h"
#include "platform/process_info.h"

namespace fenwix::platform {
namespace {

// Each test its own set of guards: ctest runs them at the same time.
std::string scope(std::string_view test) {
    return std::string(test) + "-" + std::to_string(current_process_id());
}

TEST(InstanceGuard, WhileOneProgramRunsNeitherItsCopyNorTheOtherStarts) {
    struct Case {
        GuardedProgram first;
        GuardHolder holder;
    };
    for (const Case c : {Case{GuardedProgram::Installer, GuardHolder::Installer},
                         Case{GuardedProgram::Uninstaller, GuardHolder::Uninstaller}}) {
        const std::string name = scope(c.first == GuardedProgram::Installer ? "installer" : "uninstaller");
        auto first = take_instance_guard(c.first, name);
        ASSERT_TRUE(first.has_value());
        ASSERT_TRUE(first->held()) << "no guard could be made";
        for (const GuardedProgram second : {GuardedProgram::Installer, GuardedProgram::Uninstaller}) {
            const auto refused = take_instance_guard(second, name);
            ASSERT_FALSE(refused.has_value());
            EXPECT_EQ(refused.error(), c.holder);
        }
        // The refused ones left nothing held behind them.
        first = InstanceGuard();
        for (const GuardedProgram again : {GuardedProgram::Installer, GuardedProgram::Uninstaller}) {
            auto taken = take_instance_guard(again, name);
            ASSERT_TRUE(taken.has_value()) << "still refused after the first one ended";
            EXPECT_TRUE(taken->held());
        }
    }
}

TEST(InstanceGuard, AMovedGuardStillHoldsAndScopesAreApart) {
    const std::string name = scope("moved");
    std::optional<InstanceGuard> kept;
    {
        auto taken = take_instance_guard(GuardedProgram::Installer, name);
        ASSERT_TRUE(taken.has_value());
        kept.emplace(std::move(*taken));
    }
    const auto refused = take_instance_guard(GuardedProgram::Installer, name);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), GuardHolder::Installer);

    auto elsewhere = take_instance_guard(GuardedProgram::Installer, name + "-other");
    ASSERT_TRUE(elsewhere.has_value());
    EXPECT_TRUE(elsewhere->held());
}

TEST(InstanceGuard, NoWizardToBringForward) {
    // Nothing here shows a wizard: the caller must fall back to its message.
    EXPECT_FALSE(bring_installer_window_to_front());
}

}  // namespace
}  // namespace fenwix::platform
