// The installer's own path handling with Windows paths, on the Windows build.

#include <gtest/gtest.h>

#include "installer/launch.h"
#include "installer/uninstall_entry.h"
#include "installer/wizard_controller.h"
#include "platform/known_folders.h"
#include "platform/path_text.h"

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
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ensure_product_folder(c.folder), c.expected) << c.folder;
    }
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

}  // namespace
}  // namespace fenwix
