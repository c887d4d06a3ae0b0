#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/known_folders.h"
#include "platform/library_search.h"
#include "platform/message_box.h"
#include "platform/process_info.h"
#include "platform/sha256.h"
#include "platform/system_info.h"
#include "platform/text_encoding.h"
#include "platform/volumes.h"
#include "platform/win32/message_box_win32.h"
#include "platform/win32/system_info_win32.h"
#include "support/temp_dir.h"

namespace fenwix::platform {
namespace {

namespace fs = std::filesystem;

TEST(KnownFolders, AreTheUsersFoldersAsTheOlderShellCallNamesThem) {
    const std::pair<KnownFolder, int> cases[] = {{KnownFolder::LocalAppData, CSIDL_LOCAL_APPDATA},
                                                 {KnownFolder::RoamingAppData, CSIDL_APPDATA},
                                                 {KnownFolder::Desktop, CSIDL_DESKTOPDIRECTORY}};
    for (const auto& [folder, csidl] : cases) {
        wchar_t expected[MAX_PATH] = {};
        ASSERT_EQ(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, expected), S_OK);
        EXPECT_EQ(known_folder(folder), fs::path(expected)) << csidl;
    }
}

// The delay-loaded libraries are loaded by name; a file of that name beside
// the program (the Downloads folder) must not be the one found.
TEST(LibrarySearch, ALibraryBesideTheProgramIsNotFoundByNameOnceConfined) {
    const auto self = executable_path();
    ASSERT_TRUE(self);
    const std::wstring name = L"fenwix-planted-" + std::to_wstring(GetCurrentProcessId()) + L".dll";
    const fs::path planted = self->parent_path() / name;
    ASSERT_TRUE(CopyFileW(self->c_str(), planted.c_str(), FALSE));
    HMODULE before = LoadLibraryW(name.c_str());
    EXPECT_NE(before, nullptr) << "the folder of the program is searched before";
    if (before != nullptr) {
        FreeLibrary(before);
    }

    ASSERT_TRUE(load_libraries_from_system_folder_only());
    HMODULE after = LoadLibraryW(name.c_str());
    const DWORD error = GetLastError();
    if (after != nullptr) {
        FreeLibrary(after);
    }
    DeleteFileW(planted.c_str());
    EXPECT_EQ(after, nullptr);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    HMODULE system = LoadLibraryW(L"version.dll");
    EXPECT_NE(system, nullptr) << "a system library still loads by name";
    if (system != nullptr) {
        FreeLibrary(system);
    }
}

TEST(Volumes, ListEveryDriveWithItsTotalFreeBytes) {
    const auto volumes = mounted_volumes();
    ASSERT_TRUE(volumes.has_value()) << volumes.error().text();
    test::TempDir dir;
    const std::wstring temp_drive = dir.path().native().substr(0, 3);
    bool temp_drive_listed = false;
    for (const Volume& volume : *volumes) {
        SCOPED_TRACE(volume.mount_point.string());
        EXPECT_TRUE(volume.mount_point.native().ends_with(L'\\'));
        EXPECT_TRUE(fs::is_directory(volume.mount_point));
        if (_wcsicmp(volume.mount_point.c_str(), temp_drive.c_str()) != 0) {
            continue;
        }
        temp_drive_listed = true;
        // The older call counts in clusters; both see the same disk a moment
        // apart, so they agree up to what others wrote in between.
        DWORD sectors = 0, bytes_per_sector = 0, free_clusters = 0, clusters = 0;
        ASSERT_TRUE(GetDiskFreeSpaceW(temp_drive.c_str(), &sectors, &bytes_per_sector, &free_clusters, &clusters));
        const double by_clusters = double(free_clusters) * sectors * bytes_per_sector;
        EXPECT_GT(volume.free_bytes, 0u);
        EXPECT_NEAR(double(volume.free_bytes), by_clusters, 0.01 * by_clusters + 64.0 * 1024 * 1024);
    }
    EXPECT_TRUE(temp_drive_listed) << "no volume at " << fs::path(temp_drive).string();
}

TEST(SystemInfo, NamesWindows11AndTheProcessorArchitecture) {
    struct Name {
        const char* product;
        const char* build;
        const char* expected;
    };
    for (const Name& c : {Name{"Windows 10 Pro", "19045", "Windows 10 Pro"},
                          Name{"Windows 10 Pro", "22000", "Windows 11 Pro"},
                          Name{"Windows 10 Home", "26100", "Windows 11 Home"},
                          Name{"Windows 10 Pro", "", "Windows 10 Pro"},
                          Name{"Windows 10 Pro", "22000a", "Windows 10 Pro"},
                          Name{"Microsoft Windows 7", "7601", "Microsoft Windows 7"},
                          Name{"Windows 10", "22631", "Windows 10"}}) {
        EXPECT_EQ(win32::windows_long_name(c.product, c.build), c.expected) << c.product << " " << c.build;
    }
    const std::pair<std::uint16_t, const char*> architectures[] = {
        {0, "x86"},   {1, "mips"},     {2, "alpha"}, {3, "powerpc"}, {5, "arm"},    {6, "ia64"},
        {7, "alpha64"}, {9, "x86_64"}, {10, "ia32"}, {12, "arm64"},  {4, "x86_64"}, {0xFFFF, "x86_64"}};
    for (const auto& [value, name] : architectures) {
        EXPECT_EQ(win32::architecture_name(value), name) << value;
    }

    const SystemInfo info = system_info();
    ASSERT_TRUE(info.os_long_name.has_value());
    EXPECT_NE(info.os_long_name->find("Windows"), std::string::npos) << *info.os_long_name;
    ASSERT_TRUE(info.kernel_version.has_value());
    EXPECT_EQ(info.kernel_version->find_first_not_of("0123456789"), std::string::npos) << *info.kernel_version;
    EXPECT_EQ(info.architecture, "x86_64");
}

TEST(Sha256, BCryptGivesTheStandardDigestsWhateverTheBlockSizes) {
    EXPECT_EQ(hex_text(Sha256().finish()), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    Sha256 abc;
    abc.update(std::as_bytes(std::span("abc", 3)));
    EXPECT_EQ(hex_text(abc.finish()), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // One million 'a' in blocks of uneven sizes.
    const std::string block(9973, 'a');
    Sha256 million;
    for (std::size_t left = 1'000'000; left > 0;) {
        const std::size_t n = std::min(left, left % 7 == 0 ? std::size_t{1} : block.size());
        million.update(std::as_bytes(std::span(block.data(), n)));
        left -= n;
    }
    EXPECT_EQ(hex_text(million.finish()), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

struct BoxCall {
    HWND owner;
    std::wstring text;
    std::wstring caption;
    UINT style;
};
std::vector<BoxCall> box_calls;
int box_result = IDOK;

int WINAPI record_box(HWND owner, LPCWSTR text, LPCWSTR caption, UINT style) {
    box_calls.push_back({owner, text, caption, style});
    return box_result;
}

class ErrorBox : public ::testing::Test {
protected:
    void SetUp() override {
        box_calls.clear();
        previous_ = win32::replace_message_box_function(&record_box);
    }
    void TearDown() override { win32::replace_message_box_function(previous_); }
    win32::MessageBoxFunction previous_ = nullptr;
};

TEST_F(ErrorBox, ShowsTheTextOnTopWithNoOwnerFromAnyThread) {
    std::thread worker([] { show_error_message_box("Fenwix", "Fenwix hit an unexpected error.\n\nZo\xC3\xAB \xE2\x9C\x93"); });
    worker.join();
    ASSERT_EQ(box_calls.size(), 1u);
    EXPECT_EQ(box_calls[0].owner, nullptr);
    EXPECT_EQ(box_calls[0].caption, L"Fenwix");
    EXPECT_EQ(box_calls[0].text, L"Fenwix hit an unexpected error.\n\nZo\u00EB \u2713");
    // MB_OK 0x0, MB_ICONERROR 0x10, MB_SETFOREGROUND 0x10000, MB_TOPMOST 0x40000.
    EXPECT_EQ(box_calls[0].style, 0x50010u);
}

TEST_F(ErrorBox, ABoxThatCannotBeShownLeavesTheTextOnStandardError) {
    HANDLE read_end = nullptr, write_end = nullptr;
    ASSERT_TRUE(CreatePipe(&read_end, &write_end, nullptr, 0));
    HANDLE saved = GetStdHandle(STD_ERROR_HANDLE);
    SetStdHandle(STD_ERROR_HANDLE, write_end);
    box_result = 0;
    show_error_message_box("Fenwix", "no desktop here");
    box_result = IDOK;
    SetStdHandle(STD_ERROR_HANDLE, saved);
    CloseHandle(write_end);
    std::string captured;
    char buffer[256];
    for (DWORD got = 0; ReadFile(read_end, buffer, sizeof buffer, &got, nullptr) && got > 0;) {
        captured.append(buffer, got);
    }
    CloseHandle(read_end);
    EXPECT_EQ(captured, "Fenwix: no desktop here\n");
}

// A real box, where a display is there: tools/windows_check.sh runs this one
// again under Xvfb with FENWIX_REAL_MESSAGE_BOX set. (Wine ignores MB_TOPMOST,
// so the style is checked through the seam above only.)
TEST(RealMessageBox, ShowsTheCaptionAndTextFromAWorkerAndReturnsOnOk) {
    if (std::getenv("FENWIX_REAL_MESSAGE_BOX") == nullptr) {
        GTEST_SKIP() << "needs a display; the Windows check runs it under Xvfb";
    }
    std::thread shown([] { show_error_message_box("Fenwix", "Details were written to:\nC:\\Fenwix.log"); });
    HWND box = nullptr;
    for (int attempt = 0; attempt < 600 && box == nullptr; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        box = FindWindowW(L"#32770", L"Fenwix");
    }
    ASSERT_NE(box, nullptr) << "no message box appeared";
    wchar_t text[256] = {};
    GetDlgItemTextW(box, 0xFFFF, text, 256);  // the box's static text
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    shown.join();  // returns once OK was pressed
    EXPECT_EQ(std::wstring(text), L"Details were written to:\nC:\\Fenwix.log");
}

}  // namespace
}  // namespace fenwix::platform
