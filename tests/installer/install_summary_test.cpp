/*
 * Checks the text the installer window shows: sizes in words, component rows, totals and free
 * space. The functions under test write into a window object, and the fake one keeps what it was
 * given, so a test sets its state, makes one call and compares. Sizes pass through format_size()
 * on their way to the window, which is why its rounding shows in the later expectations.
 */
#include "installer/install_summary.h"

#include <gtest/gtest.h>

#include "support/fake_installer_window.h"
#include "support/log_capture.h"

namespace fenwix {
namespace {

// The unit is chosen from the exact byte count before rounding, so 1048575 stays in KB although it
// reads 1024.0. Nothing goes beyond GB: 5 TB become 5120.0 GB.
TEST(FormatSize, WordsEveryRangeWithOneCorrectlyRoundedDecimal) {
    struct Case {
        std::uint64_t bytes;
        const char* text;
    };
    const Case cases[] = {
        {0, "0 B"},
        {1023, "1023 B"},
        {1024, "1.0 KB"},
        {1126, "1.1 KB"},        // 1.0996...
        {1280, "1.2 KB"},        // exactly 1.25: the tie goes to the even digit
        {1331, "1.3 KB"},        // 1.2998...
        {1048575, "1024.0 KB"},  // rounded up, still KB
        {1048576, "1.0 MB"},
        {3000000, "2.9 MB"},
        {1073741823, "1024.0 MB"},
        {1073741824, "1.0 GB"},
        {5ULL << 40, "5120.0 GB"},
        {UINT64_MAX, "17179869184.0 GB"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(format_size(c.bytes), c.text) << c.bytes;
    }
}

TEST(ComponentName, SearchesTheWholeLowerCasedPath) {
    EXPECT_EQ(component_name("app/fenwix.exe"), "Fenwix Core");
    EXPECT_EQ(component_name("ENGINE/core.dll"), "Fenwix Engine");
    EXPECT_EQ(component_name("tools/Updater.exe"), "Fenwix Updater");
    // Both words occur in this path, and the engine wins, so the order in which they are looked
    // for matters.
    EXPECT_EQ(component_name("EngineUpdater/x.bin"), "Fenwix Engine");
    EXPECT_EQ(component_name("bin\\UPDATER\\a"), "Fenwix Updater");
}

TEST(ApplyInstallPlan, FillsTheComponentRowsAndTotals) {
    test::LogCapture log;
    test::FakeInstallerWindow window;
    // `app/readme.txt` has no entry among the sizes. It counts as one of the 4 files in the log
    // but adds no bytes: 3000000 + 500 + 2048 = 3002548, which is 2.9 MB.
    InstallPlan plan{"1.4.0", "h",
                     {{"app/fenwix.exe", "", ""}, {"engine/core.dll", "", ""}, {"tools/Updater.exe", "", ""},
                      {"app/readme.txt", "", ""}},
                     {{"app/fenwix.exe", 3000000}, {"engine/core.dll", 500}, {"tools/Updater.exe", 2048}}};
    apply_install_plan(window, plan);
    EXPECT_EQ(window.rows, (std::vector<ComponentRow>{{"Fenwix Core", "2.9 MB"},
                                                       {"Fenwix Engine", "500 B"},
                                                       {"Fenwix Updater", "2.0 KB"}}));
    EXPECT_EQ(window.total, "2.9 MB");
    EXPECT_EQ(window.required, "2.9 MB");
    EXPECT_EQ(log.records(), (std::vector<test::CapturedRecord>{
                                 {log::Level::Info, "FenwixInstaller::install", "Manifest 1.4.0 lists 4 file(s), 2.9 MB total"}}));

    // A second plan replaces the rows of the first instead of adding to them.
    apply_install_plan(window, InstallPlan{"2.0", "h", {}, {}});
    EXPECT_TRUE(window.rows.empty());
    EXPECT_EQ(window.total, "0 B");
}

TEST(ApplyInstallPlan, AFailedFetchShowsUnknownAndKeepsTheRows) {
    test::LogCapture log;
    test::FakeInstallerWindow window;
    // Rows from before the failed fetch have to survive it; the two totals are overwritten.
    window.rows = {{"Fenwix Core", "1.0 KB"}};
    apply_install_plan(window, std::unexpected(std::string("all manifest sources failed (last error: x)")));
    EXPECT_EQ(window.total, "Unknown");
    EXPECT_EQ(window.required, "Unknown");
    EXPECT_EQ(window.rows.size(), 1u);
    EXPECT_EQ(log.records(), (std::vector<test::CapturedRecord>{
                                 {log::Level::Error, "FenwixInstaller::install",
                                  "Could not fetch the install manifest: all manifest sources failed (last error: x)"}}));
}

TEST(AvailableSpace, TakesTheLongestMountPointThatHoldsTheFolder) {
    // The order matters for the two `/home` entries, and one mount point ends in a separator,
    // which must not keep it from matching `/home/u/mnt` itself. The sizes all differ, so each
    // result tells which volume was picked: 5000 bytes read 4.9 KB, 2000 would read 2.0 KB.
    const std::vector<platform::Volume> volumes{
        {"/", 1000}, {"/home", 2000}, {"/home/u/mnt/", 3000}, {"/home/u/mntx", 4000}, {"/home", 5000}};
    struct Case {
        const char* folder;
        const char* available;
    };
    const Case cases[] = {
        {"/opt/Fenwix", "1000 B"},
        {"/home/u/Fenwix", "4.9 KB"},          // two volumes on /home: the later wins
        {"/home/u/mnt/Fenwix", "2.9 KB"},      // nested mount
        {"/home/u/mnt", "2.9 KB"},
        {"/home/u/mntx/a", "3.9 KB"},
        {"/home/u/mn", "4.9 KB"},              // component-wise: "mn" is not under "mnt"
        {"relative/Fenwix", "Unknown"},
        {"", "Unknown"},
    };
    test::FakeInstallerWindow window;
    for (const Case& c : cases) {
        // The folder is taken from the window, not passed as an argument.
        window.path = c.folder;
        refresh_available_space(window, volumes);
        EXPECT_EQ(window.available, c.available) << c.folder;
    }
    window.path = "/home/u";
    refresh_available_space(window, {});
    EXPECT_EQ(window.available, "Unknown");
}

}  // namespace
}  // namespace fenwix
