#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "integration/shortcuts.h"
#include "integration/lnkinfo.h"
#include "support/file_size_limit.h"
#include "support/file_text.h"
#include "support/host_home.h"
#include "support/log_capture.h"

namespace fenwix::integration {
namespace {

namespace fs = std::filesystem;
using test::CapturedRecord;

// An installation folder with a program file in it; spaces and non-ASCII on purpose.
fs::path install_program(const test::HostHome& home, const std::string& folder_name, std::string_view content) {
    const fs::path folder = home / "Apps" / folder_name;
    fs::create_directories(folder);
    test::write_file(folder / "Fenwix.exe", content);
    return folder / "Fenwix.exe";
}

void expect_link_to(const fs::path& link, const fs::path& target) {
    SCOPED_TRACE(link.string());
    const auto info = test::lnkinfo(link);
    EXPECT_EQ(info.count("Local path") ? info.at("Local path") : "", target.string());
    EXPECT_EQ(info.count("Working directory") ? info.at("Working directory") : "", target.parent_path().string());
    EXPECT_EQ(info.count("Description") ? info.at("Description") : "", "Fenwix");
    EXPECT_EQ(info.count("File size") ? info.at("File size") : "", std::to_string(fs::file_size(target)) + " bytes");
    EXPECT_EQ(info.count("Command line arguments"), 0u);
    EXPECT_EQ(info.count("Icon location"), 0u);
}

std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

TEST(DesktopEntry, CreatesBothLinksAndReinstallReplacesThem) {
    test::HostHome home;
    const fs::path desktop_link = home / "Desktop/Fenwix.lnk";
    const fs::path start_menu_link = home / ".config/Microsoft/Windows/Start Menu/Programs/Fenwix.lnk";
    ASSERT_EQ(desktop_dir(), home / "Desktop");
    ASSERT_EQ(start_menu_link_path(), start_menu_link);
    ASSERT_FALSE(fs::exists(start_menu_link.parent_path()));

    for (const std::string folder : {"Fen wix Zo\xC3\xAB", "Second place"}) {
        SCOPED_TRACE(folder);
        const fs::path target = install_program(home, folder, "program " + folder);
        test::LogCapture log;
        ASSERT_EQ(create_desktop_shortcut(target), (std::expected<void, std::string>{}));
        ASSERT_EQ(add_start_menu_entry(target), (std::expected<void, std::string>{}));

        expect_link_to(desktop_link, target);
        expect_link_to(start_menu_link, target);
        EXPECT_EQ(names_in(desktop_link.parent_path()), std::vector<std::string>{"Fenwix.lnk"});
        EXPECT_EQ(names_in(start_menu_link.parent_path()), std::vector<std::string>{"Fenwix.lnk"});
        EXPECT_EQ(log.records(),
                  (std::vector<CapturedRecord>{
                      {log::Level::Info, "shared::desktop_entry", "Created " + desktop_link.string()},
                      {log::Level::Info, "shared::desktop_entry", "Created " + start_menu_link.string()}}));
    }
}

TEST(DesktopEntry, AMissingProgramFailsBothLinksWithTheSameCause) {
    test::HostHome home;
    const fs::path target = home / "Apps/Fenwix/Fenwix.exe";
    const std::string cause = "failed to read " + target.string() + ": No such file or directory (os error 2)";
    test::LogCapture log;

    EXPECT_EQ(create_desktop_shortcut(target), (std::expected<void, std::string>(std::unexpect, cause)));
    EXPECT_EQ(add_start_menu_entry(target), (std::expected<void, std::string>(std::unexpect, cause)));

    EXPECT_FALSE(fs::exists(home / "Desktop/Fenwix.lnk"));
    EXPECT_FALSE(fs::exists(*start_menu_link_path()));
    // What becomes of the failures is the pipeline's to say.
    EXPECT_TRUE(log.records().empty());
}

TEST(ShellLink, RecordsTheNameFolderAndTheTargetsMetadata) {
    test::HostHome home;
    const fs::path target = install_program(home, "Fenwix", "twelve bytes");
    const fs::path link = home / "Links/Deeper/Custom.lnk";
    ASSERT_TRUE(create_shortcut(target, link).has_value());

    const auto info = test::lnkinfo(link);
    EXPECT_EQ(info.at("Description"), "Fenwix");
    EXPECT_EQ(info.at("Working directory"), target.parent_path().string());
    EXPECT_FALSE(info.contains("Command line arguments"));
    EXPECT_FALSE(info.contains("Icon location"));
    EXPECT_EQ(info.at("Local path"), target.string());
    EXPECT_EQ(info.at("Drive type"), "Fixed (3)");
    EXPECT_EQ(info.at("File attribute flags"), "0x00000080");

    // Header: size, the link CLSID, and the target's write time and size.
    const std::string bytes = test::read_file(link);
    ASSERT_GE(bytes.size(), 0x4Cu);
    const auto u32 = [&](std::size_t at) {
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
        return v;
    };
    const auto u64 = [&](std::size_t at) { return (std::uint64_t{u32(at + 4)} << 32) | u32(at); };
    EXPECT_EQ(u32(0), 0x4Cu);
    EXPECT_EQ(bytes.substr(4, 16), std::string("\x01\x14\x02\x00\x00\x00\x00\x00\xC0\x00\x00\x00\x00\x00\x00\x46", 16));
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    const std::uint64_t filetime = (static_cast<std::uint64_t>(st.st_mtim.tv_sec) + 11644473600ULL) * 10000000ULL +
                                   static_cast<std::uint64_t>(st.st_mtim.tv_nsec) / 100;
    EXPECT_EQ(u64(0x2C), filetime);
    EXPECT_EQ(u32(0x34), 12u);
}

TEST(ShellLink, FailedWriteLeavesThePreviousLink) {
    test::HostHome home;
    const fs::path first = install_program(home, "First", "1");
    const fs::path second = install_program(home, "Second", "2");
    const fs::path link = home / "Desktop/Fenwix.lnk";
    ASSERT_TRUE(create_shortcut(first, link).has_value());
    const std::string before = test::read_file(link);

    std::expected<void, std::string> result;
    {
        test::FileSizeLimit tiny(64);  // smaller than any link
        result = create_shortcut(second, link);
    }
    EXPECT_EQ(result, (std::expected<void, std::string>(
                          std::unexpect, "failed to write " + link.string() + ": File too large (os error 27)")));
    EXPECT_EQ(test::read_file(link), before);
    EXPECT_EQ(names_in(link.parent_path()), std::vector<std::string>{"Fenwix.lnk"});
}

}  // namespace
}  // namespace fenwix::integration
