/*
 * Runs the uninstaller over a folder in which one listed path leads through a link to a file
 * outside, and checks that this file survives while an ordinary one goes. The test writes both
 * files, lists them in a saved manifest and hands run_uninstall callbacks with fixed answers. The
 * failure callback gathers the texts that the last checks read.
 */
#include "uninstaller/uninstall.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "manifest/local_manifest.h"
#include "support/file_text.h"

namespace fenwix::uninstaller {
namespace {

namespace fs = std::filesystem;

// Wine 8 makes no link itself (FSCTL_SET_REPARSE_POINT fails with
// ERROR_NOT_SUPPORTED; CreateSymbolicLinkW succeeds without making one), so
// tools/windows_check.sh plants a Unix link to a folder, which Wine shows as a
// reparse point, as Windows shows a junction: FIXTURE\Fenwix\engine leads to
// FIXTURE\outside.
TEST(UninstallOnWindows, AFileReachedThroughALinkInTheFolderStays) {
    const char* fixture = std::getenv("FENWIX_UNINSTALL_LINK_FIXTURE");
    if (fixture == nullptr || *fixture == '\0') {
        GTEST_SKIP() << "FENWIX_UNINSTALL_LINK_FIXTURE names no planted link (tools/windows_check.sh sets it)";
    }
    const fs::path root = fs::path(std::string(fixture));
    const fs::path folder = root / "Fenwix";
    const fs::path outside = root / "outside/core.dll";
    test::write_file(outside, "the user's own file");
    test::write_file(folder / "Fenwix.exe", "program");
    LocalManifest manifest{"1.2.3", {}};
    for (const char* file : {"Fenwix.exe", "engine/core.dll"}) {
        // The digest has the length of a SHA-256 in hex but matches neither file written above.
        // Fenwix.exe is still expected to go, so a mismatch must not keep it.
        manifest.files[file] = std::string(64, 'a');
    }
    ASSERT_TRUE(save_local_manifest(manifest, folder));

    std::vector<std::string> failures;
    Services services;
    services.is_app_running = [] { return false; };
    services.confirm = [](std::string_view) { return true; };
    services.tell_done = [](std::string_view) {};
    services.tell_failure = [&failures](std::string_view text) { failures.emplace_back(text); };
    // Reports success without removing anything, so this step adds no failure of its own to the
    // list.
    services.remove_own_program = [](const fs::path&, const fs::path&) -> std::expected<void, std::string> {
        return {};
    };
    const int code = run_uninstall(folder / "FenwixUninstaller.exe", {}, services);

    EXPECT_EQ(test::read_file(outside), "the user's own file");
    EXPECT_FALSE(fs::exists(folder / "Fenwix.exe"));
    EXPECT_EQ(code, EXIT_INCOMPLETE);
    // ASSERT ends the test here on a wrong count, so failures[0] below is not read from an empty
    // vector.
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find("skipped manifest entry `engine/core.dll`: "), std::string::npos) << failures[0];
    EXPECT_NE(failures[0].find("\\engine is a symbolic link or junction"), std::string::npos) << failures[0];
}

}  // namespace
}  // namespace fenwix::uninstaller
