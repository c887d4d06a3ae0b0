// The installer's own path handling with Windows paths, on the Windows build.

#include <gtest/gtest.h>

#include <fstream>

#include "installer/file_phase.h"
#include "installer/launch.h"
#include "installer/uninstall_entry.h"
#include "installer/wizard_controller.h"
#include "platform/known_folders.h"
#include "platform/path_text.h"
#include "support/temp_dir.h"

namespace fenwix {
namespace {

TEST(WindowsPaths, TheProductFolderIsAddedOnceWhateverTheCase) {
    struct Case {
        const char* folder;
        const char* expected;
    };
    const Case cases[] = {
        {"D:\\Games", "D:\\Games\\Fenwix"},
        {"D:\\Games\\", "D:\\Games\\Fenwix"},
        {"D:\\Games\\FENWIX", "D:\\Games\\FENWIX"},
        {"D:\\Games\\fenwix\\", "D:\\Games\\fenwix\\"},
        {"D:\\Games\\Fenwix2", "D:\\Games\\Fenwix2\\Fenwix"},
        {"D:\\", "D:\\Fenwix"},
        {"d:\\", "d:\\Fenwix"},
        {"D:/Games/", "D:/Games/Fenwix"},
        {"\\\\server\\share\\Games", "\\\\server\\share\\Games\\Fenwix"},
        // A trailing "." is a trailing separator.
        {"D:\\Games\\Fenwix\\.", "D:\\Games\\Fenwix\\."},
        {"D:\\Games\\.", "D:\\Games\\Fenwix"},
        {"D:\\Games\\.\\", "D:\\Games\\Fenwix"},
        {"D:\\Games\\.\\.", "D:\\Games\\Fenwix"},
        {"D:\\.", "D:\\Fenwix"},
        {"D:\\Games\\.hidden", "D:\\Games\\.hidden\\Fenwix"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ensure_product_folder(c.folder), c.expected) << c.folder;
    }
}

TEST(WindowsPaths, AFolderAsTypedHasOneSpelling) {
    struct Case {
        const char* typed;
        const char* normal;
    };
    const Case cases[] = {
        {"C:\\Apps\\Fenwix\\", "C:\\Apps\\Fenwix"},
        {"C:\\Apps\\Fenwix\\\\", "C:\\Apps\\Fenwix"},
        {"C:\\\\Apps\\\\Fenwix", "C:\\Apps\\Fenwix"},
        {"C:/Apps/Fenwix/", "C:\\Apps\\Fenwix"},
        {"C:\\Apps\\.\\Old\\..\\Fenwix", "C:\\Apps\\Fenwix"},
        {"C:\\Mes Applis\\Fénwix Grüße ✓\\", "C:\\Mes Applis\\Fénwix Grüße ✓"},
        {"C:\\", "C:\\"},
        {"C:/", "C:\\"},
        {"\\\\server\\share\\Apps\\Fenwix\\", "\\\\server\\share\\Apps\\Fenwix"},
        {"\\\\?\\C:\\Apps\\Fenwix\\", "\\\\?\\C:\\Apps\\Fenwix"},
    };
    for (const Case& c : cases) {
        const auto typed = platform::path_from_utf8(c.typed);
        EXPECT_EQ(platform::display_text(platform::normalized_folder(typed)), c.normal) << c.typed;
        EXPECT_TRUE(platform::same_path(typed, platform::path_from_utf8(c.normal))) << c.typed;
    }
    EXPECT_EQ(platform::display_text(installed_program_path("C:/Apps//Fenwix/")), "C:\\Apps\\Fenwix\\Fenwix.exe");
    EXPECT_EQ(platform::display_text(installed_program_path("C:\\")), "C:\\Fenwix.exe");
}

TEST(WindowsPaths, ProgramAndUninstallerPathsJoinWithOneBackslash) {
    for (const char* folder : {"C:\\Apps\\Fenwix", "C:\\Apps\\Fenwix\\"}) {
        EXPECT_EQ(platform::display_text(installed_program_path(folder)), "C:\\Apps\\Fenwix\\Fenwix.exe") << folder;
        EXPECT_EQ(join_folder_text(folder, layout::UNINSTALLER_NAME), "C:\\Apps\\Fenwix\\FenwixUninstaller.exe") << folder;
    }
    const auto local = platform::known_folder(platform::KnownFolder::LocalAppData);
    ASSERT_TRUE(local.has_value());
    EXPECT_EQ(default_install_path().native(), local->native() + L"\\Fenwix");
}

TEST(WindowsPaths, AFileWhereAFolderOfAnEntryBelongsGivesTheSystemsOwnError) {
    test::TempDir dir;
    std::ofstream(dir / L"blocker") << "a file where a folder is needed";
    const auto prepared = prepare_path_without_links(dir.path(), dir / L"blocker\\sub\\x.dll.tmp");
    ASSERT_FALSE(prepared.has_value());
    // The folder the file needs, and what CreateDirectoryW said about the file in its way.
    const std::string expected_start = "failed to create " + platform::display_text(dir / L"blocker\\sub") + ": ";
    EXPECT_TRUE(prepared.error().starts_with(expected_start)) << prepared.error();
    EXPECT_TRUE(prepared.error().ends_with(" (os error 183)")) << prepared.error();
}

}  // namespace
}  // namespace fenwix
