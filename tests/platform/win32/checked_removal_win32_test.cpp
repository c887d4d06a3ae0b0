// The removal of listed files as Windows (here Wine) runs it: a folder swapped
// for a link while a file in it is checked, and names that NTFS takes for one
// file.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <string>

#include "installer/file_phase.h"
#include "manifest/entry_rules.h"
#include "manifest/file_digest.h"
#include "manifest/local_manifest.h"
#include "platform/path_text.h"
#include "support/file_text.h"
#include "support/temp_dir.h"
#include "uninstaller/uninstall.h"

namespace fenwix {
namespace {

namespace fs = std::filesystem;

// tools/windows_check.sh plants FIXTURE\swap-installer\Fenwix\planted and
// FIXTURE\swap-uninstaller\Fenwix\planted, Unix links to the victim folder
// beside Fenwix, which Wine shows as reparse points (Wine 8 cannot make a
// link itself).
std::optional<fs::path> swap_fixture(const char* who) {
    const char* fixture = std::getenv("FENWIX_SWAP_FIXTURE");
    if (fixture == nullptr || *fixture == '\0') {
        return std::nullopt;
    }
    return fs::path(std::string(fixture)) / who;
}

// Moves `folder` aside and the planted link into its place, as an attacker
// who can write the installation folder would. Says what Wine allowed.
struct Swap {
    fs::path folder;
    fs::path planted;
    int attempts = 0;
    bool moved_aside = false;
    bool link_placed = false;

    void operator()() {
        ++attempts;
        moved_aside = MoveFileExW(folder.c_str(), (folder.native() + L".moved").c_str(), 0) != 0;
        if (moved_aside) {
            link_placed = MoveFileExW(planted.c_str(), folder.c_str(), 0) != 0;
        }
        std::cout << "swap of " << folder.string() << ": "
                  << (moved_aside ? (link_placed ? "folder moved aside and the link put in its place"
                                                 : "folder moved aside, the link not placed")
                                  : "refused while the folder is held (" + std::to_string(GetLastError()) + ")")
                  << "\n";
    }
};

TEST(RemovalOnWindows, AFolderSwappedForALinkWhileTheFileIsCheckedLeadsNothingOutside) {
    const auto root = swap_fixture("swap-installer");
    if (!root) {
        GTEST_SKIP() << "FENWIX_SWAP_FIXTURE names no planted link (tools/windows_check.sh sets it)";
    }
    const fs::path folder = *root / "Fenwix";
    fs::create_directories(folder / "sub");
    test::write_file(folder / "sub/bait.dll", "bait");
    test::write_file(*root / "victim/bait.dll", "bait");
    ASSERT_TRUE(GetFileAttributesW((folder / "planted").c_str()) & FILE_ATTRIBUTE_REPARSE_POINT);
    const LocalManifest previous{"1.0", {{"sub/bait.dll", sha256_file(folder / "sub/bait.dll").value()}}};
    Swap swap{folder / "sub", folder / "planted"};
    InstallReporter reporter{[](ProgressReport) {}};

    remove_files_left_behind(folder, previous, {}, reporter, [&](const fs::path& file) {
        if (file == folder / "sub/bait.dll" && swap.attempts == 0) {
            swap();
        }
    });

    EXPECT_EQ(swap.attempts, 1);
    EXPECT_EQ(test::read_file(*root / "victim/bait.dll"), "bait");
    // The file whose digest was read is the one deleted, wherever it now is.
    EXPECT_FALSE(fs::exists(folder / (swap.moved_aside ? "sub.moved/bait.dll" : "sub/bait.dll")));
}

// What a link already in place meets: refused as a folder on the way, as a
// file and as a folder to remove, and left where it is.
TEST(RemovalOnWindows, APlantedLinkIsRefusedWhateverItIsOpenedAs) {
    const auto root = swap_fixture("swap-installer");
    if (!root) {
        GTEST_SKIP() << "FENWIX_SWAP_FIXTURE names no planted link (tools/windows_check.sh sets it)";
    }
    auto top = platform::HeldFolder::open(*root / "Fenwix");
    ASSERT_TRUE(top) << top.error().text();
    auto as_folder = top->open_folder("planted");
    ASSERT_FALSE(as_folder);
    EXPECT_TRUE(platform::is_link_refusal(as_folder.error())) << as_folder.error().text();
    auto as_file = top->open_file("planted");
    ASSERT_FALSE(as_file);
    EXPECT_TRUE(platform::is_link_refusal(as_file.error())) << as_file.error().text();
    auto removed = top->remove_empty_folder("planted");
    ASSERT_FALSE(removed);
    EXPECT_TRUE(platform::is_link_refusal(removed.error())) << removed.error().text();
    EXPECT_TRUE(GetFileAttributesW((*root / "Fenwix/planted").c_str()) & FILE_ATTRIBUTE_REPARSE_POINT);
}

TEST(UninstallOnWindows, AFolderSwappedForALinkDuringTheRemovalLeadsNothingOutside) {
    const auto root = swap_fixture("swap-uninstaller");
    if (!root) {
        GTEST_SKIP() << "FENWIX_SWAP_FIXTURE names no planted link (tools/windows_check.sh sets it)";
    }
    const fs::path folder = *root / "Fenwix";
    fs::create_directories(folder / "engine");
    test::write_file(folder / "engine/core.dll", "ours");
    test::write_file(folder / "engine/more.dll", "ours too");
    test::write_file(*root / "victim/core.dll", "the user's own");
    test::write_file(*root / "victim/more.dll", "the user's own too");
    LocalManifest manifest{"1.2.3", {}};
    for (const char* file : {"engine/core.dll", "engine/more.dll"}) {
        manifest.files[file] = std::string(64, 'a');
    }
    ASSERT_TRUE(save_local_manifest(manifest, folder));
    Swap swap{folder / "engine", folder / "planted"};
    uninstaller::Services services;
    services.is_app_running = [] { return false; };
    services.confirm = [](std::string_view) { return true; };
    services.tell_done = [](std::string_view) {};
    services.tell_failure = [](std::string_view) {};
    services.remove_own_program = [](const fs::path&, const fs::path&) -> std::expected<void, std::string> {
        return {};
    };
    services.file_opened = [&](const fs::path& file) {
        if (file == folder / "engine/core.dll" && swap.attempts == 0) {
            swap();
        }
    };

    uninstaller::run_uninstall(folder / "FenwixUninstaller.exe", {.silent = true}, services);

    EXPECT_EQ(swap.attempts, 1);
    EXPECT_EQ(test::read_file(*root / "victim/core.dll"), "the user's own");
    EXPECT_EQ(test::read_file(*root / "victim/more.dll"), "the user's own too");
    EXPECT_FALSE(fs::exists(folder / (swap.moved_aside ? "engine.moved/core.dll" : "engine/core.dll")));
}

// What the system takes for one file name, with its own upper-case table
// (ordinal, no linguistic casing). That table maps nothing outside ASCII onto
// ASCII: "ı" and "ſ" stay themselves, so fenwıx.exe and Fenwix.exe are two
// files, as they are under full lower-casing; a medial σ is Σ, which full
// lower-casing tells from a final one. The 8.3 name is not the key's to see:
// the file's identity catches it (below).
TEST(NtfsNames, TheDuplicateKeyComparesAsNtfsDoes) {
    struct Case {
        const char* a;
        const char* b;
        bool one_file;
    };
    const Case cases[] = {
        {"fenw\xC4\xB1x.exe", "Fenwix.exe", false},  // dotless ı
        {"\xC5\xBF" "etup.dll", "setup.dll", false},   // long s
        {"FENWIX~1.EXE", "Fenwix.exe", false},
        {"Bin/App.DLL", "bin\\app.dll", true},
        {"\xC3\x84pfel.txt", "\xC3\xA4PFEL.TXT", true},
        {"Stra\xC3\x9F" "e.txt", "STRASSE.txt", false},  // no case folding: ß is not ss
        {"\xE2\x84\xAA" "ey.dll", "key.dll", false},     // KELVIN SIGN is its own upper case
        {"\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x83", true},  // ΟΔΟΣ and οδοσ
        {"\xC4\xB0.txt", "i\xCC\x87.txt", false},  // İ and i with a combining dot
    };
    for (const Case& c : cases) {
        EXPECT_EQ(path_identity_key(c.a) == path_identity_key(c.b), c.one_file) << c.a << " / " << c.b;
        // The system's own comparison agrees.
        const std::wstring a = fs::path(platform::path_from_utf8(c.a)).native();
        const std::wstring b = fs::path(platform::path_from_utf8(c.b)).native();
        if (std::string(c.a).find('/') == std::string::npos) {
            EXPECT_EQ(CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL, c.one_file)
                << c.a << " / " << c.b;
        }
    }
}

// An older release's manifest that spells a file the new release ships in
// another form the system opens as that file, with its digest: the update
// keeps what it just placed.
TEST(NtfsNames, AnotherNameOfAFileJustPlacedIsNeverDeleted) {
    test::TempDir dir;
    const fs::path folder = dir.path();
    test::write_file(folder / "Fenwix.exe", "program 2");
    test::write_file(folder / "Fenwix Launcher.exe", "launcher 2");
    const std::string program_digest = sha256_file(folder / "Fenwix.exe").value();
    const std::string launcher_digest = sha256_file(folder / "Fenwix Launcher.exe").value();
    const std::vector<FileEntry> current{{"Fenwix.exe", program_digest, "u"},
                                         {"Fenwix Launcher.exe", launcher_digest, "u"}};
    LocalManifest previous{"1.0", {}};
    // Another file to the system (see above), which is not there.
    previous.files["fenw\xC4\xB1x.exe"] = program_digest;
    // The short name the system gave the launcher, when the volume has them.
    std::wstring short_name(MAX_PATH, L'\0');
    const DWORD length = GetShortPathNameW((folder / "Fenwix Launcher.exe").c_str(), short_name.data(), MAX_PATH);
    ASSERT_GT(length, 0u);
    short_name.resize(length);
    const fs::path short_file = fs::path(short_name).filename();
    std::cout << "short name of `Fenwix Launcher.exe`: " << short_file.string() << "\n";
    ASSERT_NE(short_file, fs::path("Fenwix Launcher.exe"));
    ASSERT_NE(path_identity_key(short_file.string()), path_identity_key("Fenwix Launcher.exe"));
    ASSERT_EQ(sha256_file(folder / short_file).value(), launcher_digest);  // the system opens it as the launcher
    previous.files[short_file.string()] = launcher_digest;

    InstallReporter reporter{[](ProgressReport) {}};
    const auto still_there = remove_files_left_behind(folder, previous, current, reporter);

    EXPECT_TRUE(still_there.empty());
    EXPECT_EQ(test::read_file(folder / "Fenwix.exe"), "program 2");
    EXPECT_EQ(test::read_file(folder / "Fenwix Launcher.exe"), "launcher 2");
}

}  // namespace
}  // namespace fenwix
