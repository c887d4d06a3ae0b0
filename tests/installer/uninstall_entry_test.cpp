#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "installer/uninstall_entry.h"
#include "support/file_size_limit.h"
#include "support/host_home.h"
#include "support/read_only_folder.h"
#include "support/reg_file_reader.h"

namespace fenwix {
namespace {

using test::RegData;
using Values = std::vector<std::pair<std::string, RegData>>;

const std::string ENTRY_KEY = "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Fenwix";

Values as_written(const std::vector<RegistryValue>& values) {
    Values out;
    for (const auto& v : values) {
        out.emplace_back(v.name, std::visit([](const auto& d) { return RegData(d); }, v.data));
    }
    return out;
}

TEST(UninstallEntry, EstimatedSizeIsWholeKibibytesSaturatingAt32Bits) {
    constexpr std::uint32_t largest = std::numeric_limits<std::uint32_t>::max();
    const std::vector<std::pair<std::uint64_t, std::uint32_t>> cases = {
        {0, 0},
        {1023, 0},
        {1024, 1},
        {1'048'576, 1024},
        {(std::uint64_t{1} << 42) - 1, largest},  // the last total that still fits
        {std::uint64_t{1} << 42, largest},
        {std::numeric_limits<std::uint64_t>::max(), largest},
    };
    for (const auto& [bytes, kib] : cases) {
        EXPECT_EQ(estimated_size_kib(bytes), kib) << bytes;
    }
}

TEST(UninstallEntry, BuildsTheNineValuesWithJoinedPaths) {
    struct Case {
        std::string folder;
        std::string icon;
        std::string uninstall;
    };
    const std::vector<Case> cases = {
        {"C:\\Apps\\Fenwix", "C:\\Apps\\Fenwix\\Fenwix.exe", "\"C:\\Apps\\Fenwix\\FenwixUninstaller.exe\""},
        {"C:\\Apps\\Fenwix\\", "C:\\Apps\\Fenwix\\Fenwix.exe", "\"C:\\Apps\\Fenwix\\FenwixUninstaller.exe\""},
        {"C:/Apps/Fenwix/", "C:/Apps/Fenwix/Fenwix.exe", "\"C:/Apps/Fenwix/FenwixUninstaller.exe\""},
        {"D:\\Program Files\\Fen wix \xC3\xA9t\xC3\xA9", "D:\\Program Files\\Fen wix \xC3\xA9t\xC3\xA9\\Fenwix.exe",
         "\"D:\\Program Files\\Fen wix \xC3\xA9t\xC3\xA9\\FenwixUninstaller.exe\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(as_written(uninstall_entry_values(c.folder, "2.0.0", 1'048'576)),
                  (Values{{"DisplayName", std::string("Fenwix")},
                          {"DisplayVersion", std::string("2.0.0")},
                          {"Publisher", std::string("Fenwix")},
                          {"InstallLocation", c.folder},
                          {"DisplayIcon", c.icon},
                          {"UninstallString", c.uninstall},
                          {"EstimatedSize", std::uint32_t{1024}},
                          {"NoModify", std::uint32_t{1}},
                          {"NoRepair", std::uint32_t{1}}}))
            << c.folder;
    }
}

TEST(UninstallEntry, WritesTheValuesInOrderAndReinstallOverwrites) {
    test::HostHome home;
    for (const std::string version : {"2.0.0", ""}) {
        const auto values = uninstall_entry_values("C:\\Apps\\Fenwix", version, 5'000'000);
        ASSERT_TRUE(write_uninstall_entry(values).has_value());

        const auto file = test::read_reg_file(home.registry_file());
        const auto* entry = file.section(ENTRY_KEY);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->values, as_written(values));
    }
    // The empty version is a text value holding only its terminator.
    EXPECT_NE(test::reg_file_text(home.registry_file()).find("\r\n\"DisplayVersion\"=\"\"\r\n"), std::string::npos);
}

TEST(UninstallEntry, FailureAtPublisherKeepsTheValuesBeforeIt) {
    test::HostHome home;
    {
        // Same lengths as what the entry writes: rewriting them does not grow the file.
        auto key = integration::create_user_key(layout::UNINSTALL_KEY);
        ASSERT_TRUE(key.has_value());
        ASSERT_TRUE(integration::set_string_value(*key, "DisplayName", "XXXXXX").has_value());
        ASSERT_TRUE(integration::set_string_value(*key, "DisplayVersion", "0.0.0").has_value());
    }
    std::expected<void, std::string> result;
    {
        test::FileSizeLimit no_growth(std::filesystem::file_size(home.registry_file()));
        result = write_uninstall_entry(uninstall_entry_values("C:\\Apps\\Fenwix", "2.0.0", 0));
    }
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), "could not write `Publisher` (error 112)");
    const auto file = test::read_reg_file(home.registry_file());
    ASSERT_NE(file.section(ENTRY_KEY), nullptr);
    EXPECT_EQ(file.section(ENTRY_KEY)->values,
              (Values{{"DisplayName", std::string("Fenwix")}, {"DisplayVersion", std::string("2.0.0")}}));
}

TEST(UninstallEntry, UnwritableRegistryFailsToCreateTheKey) {
    test::HostHome home;
    {
        auto other = integration::create_user_key("Software\\Other");
        ASSERT_TRUE(other.has_value());
    }
    const auto folder = home.registry_file().parent_path();
    const auto result = test::run_with_read_only_folder(folder, [] {
        auto written = write_uninstall_entry(uninstall_entry_values("C:\\Apps\\Fenwix", "2.0.0", 0));
        return written ? std::string("written") : written.error();
    });
    if (!result) {
        GTEST_SKIP() << "this machine does not allow a read-only bind mount";
    }
    EXPECT_EQ(*result, "could not create HKCU\\" + std::string(layout::UNINSTALL_KEY) + " (error 5)");
    EXPECT_EQ(test::read_reg_file(home.registry_file()).section(ENTRY_KEY), nullptr);
}

}  // namespace
}  // namespace fenwix
