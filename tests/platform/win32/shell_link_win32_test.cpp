#include <gtest/gtest.h>
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <string>

#include "integration/shortcuts.h"
#include "platform/known_folders.h"
#include "support/file_text.h"
#include "support/temp_dir.h"

namespace fenwix::integration {
namespace {

namespace fs = std::filesystem;

struct LoadedLink {
    std::wstring path;
    std::wstring working_dir;
    std::wstring description;
};

// Loads the file with the shell's own link object, as Explorer does.
std::optional<LoadedLink> load_link(const fs::path& link) {
    IShellLinkW* shell_link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&shell_link)))) {
        return std::nullopt;
    }
    std::optional<LoadedLink> loaded;
    IPersistFile* file = nullptr;
    if (SUCCEEDED(shell_link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
        if (SUCCEEDED(file->Load(link.c_str(), STGM_READ))) {
            wchar_t path[MAX_PATH] = {}, folder[MAX_PATH] = {}, description[INFOTIPSIZE] = {};
            shell_link->GetPath(path, MAX_PATH, nullptr, SLGP_RAWPATH);
            shell_link->GetWorkingDirectory(folder, MAX_PATH);
            shell_link->GetDescription(description, INFOTIPSIZE);
            loaded = LoadedLink{path, folder, description};
        }
        file->Release();
    }
    shell_link->Release();
    return loaded;
}

class ShellLinkWin32 : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))); }
    void TearDown() override { CoUninitialize(); }
};

TEST_F(ShellLinkWin32, TheShellReadsOurLinksTargetFolderAndName) {
    test::TempDir dir;
    const fs::path folder = dir / L"Fen wix";
    fs::create_directories(folder);
    const fs::path target = folder / L"Fenwix.exe";
    test::write_file(target, "MZ");

    const fs::path desktop_link = *platform::known_folder(platform::KnownFolder::Desktop) / L"Fenwix.lnk";
    const fs::path start_menu_link = *platform::known_folder(platform::KnownFolder::RoamingAppData) /
                                     L"Microsoft\\Windows\\Start Menu\\Programs\\Fenwix.lnk";
    ASSERT_EQ(create_desktop_shortcut(target), (std::expected<void, std::string>{}));
    ASSERT_EQ(add_start_menu_entry(target), (std::expected<void, std::string>{}));
    const fs::path custom_link = dir / L"Links" / L"Custom.lnk";
    ASSERT_TRUE(create_shortcut(target, custom_link));

    struct Case {
        fs::path link;
        std::wstring description;
    };
    for (const Case& c : {Case{desktop_link, L"Fenwix"}, Case{start_menu_link, L"Fenwix"},
                          Case{custom_link, L"Fenwix"}}) {
        SCOPED_TRACE(c.link.string());
        const auto loaded = load_link(c.link);
        ASSERT_TRUE(loaded.has_value()) << "the shell did not load the link";
        EXPECT_EQ(loaded->path, target.native());
        EXPECT_EQ(loaded->working_dir, folder.native());
        EXPECT_EQ(loaded->description, c.description);
    }
    DeleteFileW(desktop_link.c_str());
    DeleteFileW(start_menu_link.c_str());
}

// Wine's link object takes the target from the LinkInfo's ANSI path only, where
// our writer puts '?' for anything beyond ASCII; Windows reads the UTF-16 copy
// beside it. The working folder and the name are UTF-16 in every reader.
TEST_F(ShellLinkWin32, NonAsciiFoldersSurviveInTheUnicodeFields) {
    test::TempDir dir;
    const fs::path folder = dir / L"Zo\u00EB \u2713";
    fs::create_directories(folder);
    const fs::path target = folder / L"Fenwix.exe";
    test::write_file(target, "MZ");
    const fs::path link = dir / L"Fenwix.lnk";
    ASSERT_TRUE(create_shortcut(target, link));
    const auto loaded = load_link(link);
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->working_dir, folder.native());
    EXPECT_EQ(loaded->description, L"Fenwix");
    EXPECT_EQ(fs::path(loaded->path).filename().native(), L"Fenwix.exe");
}

}  // namespace
}  // namespace fenwix::integration
