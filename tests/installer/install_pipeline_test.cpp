/*
 * Runs whole installations into a folder below a test home, with a fake network serving the plan
 * and the files, and checks what is left on disk, in the registry file, in the progress lines and
 * in the log. Together the tests fix the order of the steps: refusals come before the first
 * download, files are put in place after all of them are verified, the local manifest follows, and
 * registration and shortcuts come last. Failures up to the manifest end the run, while later ones
 * leave it successful. Several tests install twice, because the manifest written by one run
 * decides what the next may remove.
 */
#include "installer/install_pipeline.h"

#include <gtest/gtest.h>

#include "integration/shell_link.h"
#include "manifest/local_manifest.h"
#include "support/file_text.h"
#include "support/folder_network.h"
#include "support/host_home.h"
#include "support/log_capture.h"
#include "support/reg_file_reader.h"

namespace fenwix {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::read_file;

// Holds one installation's surroundings. Members are initialised in the order they are declared,
// and that order matters: folder_ is built from home_, and services_ is filled from network_.
// Tests change network_.plan or replace single entries of services_ before they call install().
class InstallPipelineTest : public ::testing::Test {
protected:
    // Starts from the real services and replaces two that would make results depend on the
    // machine: the look for a running application and the clock. The clock lambda reads clock_ at
    // each call, so a test can move time after construction.
    InstallPipelineTest() {
        services_ = default_install_services(network_);
        services_.is_app_running = [] { return false; };
        services_.now = [this] { return clock_; };
    }

    // Adds the error line the way the worker does, so a failed run ends with "ERROR: ..." in
    // lines_. Tests that call run_install directly do not get that line.
    InstallOutcome install(bool desktop = true, bool start_menu = true) {
        auto outcome = run_install(InstallRequest{folder_.string(), desktop, start_menu}, reporter_, services_);
        if (!outcome) {
            reporter_.report_error(outcome.error());  // as the installation worker does
        }
        return outcome;
    }

    // Lists regular files as paths relative to the folder, sorted because directory iteration has
    // no fixed order. A missing folder gives an empty list just like an empty one, and directories
    // are not listed, so tests that care about either check it separately. Linked directories are
    // not entered.
    std::vector<std::string> files_in_folder() const {
        std::vector<std::string> names;
        if (fs::exists(folder_)) {
            for (const auto& entry : fs::recursive_directory_iterator(folder_)) {
                if (entry.is_regular_file()) names.push_back(fs::relative(entry.path(), folder_).string());
            }
        }
        std::ranges::sort(names);
        return names;
    }

    test::LogCapture log_;
    test::HostHome home_;
    fs::path folder_ = home_ / "Apps/Fenwix";
    test::FolderNetwork network_;
    // Both lists keep growing over several runs in one test; a test that checks the lines of a
    // later run clears lines_ first.
    std::vector<std::string> lines_;
    std::vector<float> fractions_;
    // A report carries either a line of text or a fraction. Sorting them into two lists loses
    // their order relative to each other, so tests compare each list by itself.
    InstallReporter reporter_{[this](ProgressReport r) {
        if (auto* line = std::get_if<std::string>(&r.payload)) {
            lines_.push_back(*line);
        } else {
            fractions_.push_back(std::get<float>(r.payload));
        }
    }};
    // Stands still unless a test moves it. With no time passing between chunks, progress posts are
    // held back and just the final 1.0 arrives.
    DownloadProgress::Clock::time_point clock_{};
    InstallServices services_;
};

TEST_F(InstallPipelineTest, InstallsEveryFileRegistersAndReportsEachStep) {
    // The content is exactly 10 bytes, matching the signed size. The second file has no signed
    // size, so its limits below are an empty one and the plan's 3000.
    network_.add("Fenwix.exe", "#!/bin/sh\n").signed_size = 10;
    network_.add("engine/core.dll", std::string(3000, 'c'));
    ASSERT_TRUE(install());
    // Each download is held to its signed size, else the plan's.
    EXPECT_EQ(network_.limits_seen, (std::vector<DownloadLimits>{{10, 10}, {std::nullopt, 3000}}));

    // Each file is verified right after its own download, and "Installing files..." appears once,
    // after the last verification. That order is what lets a bad last file leave the folder's old
    // files alone.
    EXPECT_EQ(lines_, (std::vector<std::string>{
                          "Preparing installation...", "Downloading Fenwix.exe...", "Verifying Fenwix.exe...",
                          "Downloading engine/core.dll...", "Verifying engine/core.dll...", "Installing files...",
                          "Writing manifest...", "Registering Fenwix with Add or Remove Programs...",
                          "Creating desktop shortcut...", "Adding Fenwix to the Start Menu...", "Installation complete."}));
    EXPECT_EQ(fractions_, std::vector<float>{1.0f}) << "instant downloads post no fraction before the final one";
    EXPECT_EQ(files_in_folder(), (std::vector<std::string>{".fenwix_manifest.json", "Fenwix.exe", "engine/core.dll"}));
    EXPECT_EQ(read_file(folder_ / "engine/core.dll"), std::string(3000, 'c'));
    EXPECT_EQ(read_file(folder_ / ".fenwix_manifest.json"),
              local_manifest_text({"1.4.0", {{"Fenwix.exe", network_.plan->files[0].sha256},
                                             {"engine/core.dll", network_.plan->files[1].sha256}}}));

    const auto registry = test::read_reg_file(home_.registry_file());
    const auto* uninstall = registry.section("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Fenwix");
    ASSERT_NE(uninstall, nullptr);
    EXPECT_EQ(uninstall->value("DisplayVersion"), test::RegData(std::string("1.4.0")));
    // The size is stored in whole KiB, rounded down: 10 + 3000 = 3010 bytes, and 3010 / 1024 gives
    // 2.
    EXPECT_EQ(uninstall->value("EstimatedSize"), test::RegData(std::uint32_t{2}));
    EXPECT_EQ(uninstall->value("InstallLocation"), test::RegData(folder_.string()));
    EXPECT_NE(registry.section("HKEY_CURRENT_USER\\Software\\Classes\\fenwix-launcher\\shell\\open\\command"), nullptr);
    EXPECT_TRUE(fs::exists(home_ / "Desktop/Fenwix.lnk"));
    EXPECT_TRUE(fs::exists(home_ / ".config/Microsoft/Windows/Start Menu/Programs/Fenwix.lnk"));
}

TEST_F(InstallPipelineTest, AnEmptyManifestInstallsNothingButItsRecord) {
    // With no files there are no download or verify lines, and with both options off no shortcut
    // lines, but the manifest and the uninstall entry are still written.
    ASSERT_TRUE(install(false, false));
    EXPECT_EQ(lines_, (std::vector<std::string>{"Preparing installation...", "Installing files...", "Writing manifest...",
                                                "Registering Fenwix with Add or Remove Programs...",
                                                "Installation complete."}));
    EXPECT_EQ(fractions_, std::vector<float>{1.0f});
    EXPECT_EQ(read_file(folder_ / ".fenwix_manifest.json"), "{\n  \"version\": \"1.4.0\",\n  \"files\": {}\n}");
    const auto registry = test::read_reg_file(home_.registry_file());
    EXPECT_EQ(registry.section("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Fenwix")
                  ->value("EstimatedSize"),
              test::RegData(std::uint32_t{0}));
}

TEST_F(InstallPipelineTest, ARunningApplicationStopsEverythingBeforeTheNetwork) {
    services_.is_app_running = [] { return true; };
    network_.add("Fenwix.exe", "x");
    const auto outcome = install();
    ASSERT_FALSE(outcome);
    EXPECT_EQ(lines_, (std::vector<std::string>{"Preparing installation...",
                                                "ERROR: Fenwix is still running. Please close it and try again."}));
    // No request for the plan and no folder: the check for a running application has to stay ahead
    // of both.
    EXPECT_EQ(network_.plan_requests, 0);
    EXPECT_FALSE(fs::exists(folder_));
}

TEST_F(InstallPipelineTest, AProcessListThatCannotBeTakenHidesNoRunningApplication) {
    // The probe can fail as well as answer yes or no. A failure does not block the installation,
    // and its reason goes to the log rather than to the lines the user sees.
    services_.is_app_running = []() -> std::expected<bool, std::string> {
        return std::unexpected(std::string("Access is denied. (os error 5)"));
    };
    network_.add("Fenwix.exe", "x");
    ASSERT_TRUE(install(false, false)) << lines_.back();
    EXPECT_TRUE(std::ranges::none_of(lines_, [](const std::string& line) { return line.starts_with("WARNING: "); }));
    EXPECT_TRUE(std::ranges::any_of(log_.records(), [](const test::CapturedRecord& r) {
        return r.level == log::Level::Warn && r.module_path == "FenwixInstaller::install" &&
               r.message.ends_with(": Access is denied. (os error 5)");
    }));
}

TEST_F(InstallPipelineTest, AFolderThatIsNotAbsoluteIsRefusedBeforeAnythingHappens) {
    // Run from a folder of its own, so that anything made relative to the
    // working directory shows.
    const test::TempDir working;
    // The working directory belongs to the whole process, so the previous one is remembered and
    // put back after the loop.
    const fs::path previous = fs::current_path();
    fs::current_path(working.path());
    network_.add("Fenwix.exe", "program");
    for (const std::string folder : {"", "Fenwix", "./Fenwix", "Apps/Fenwix", "../Fenwix"}) {
        SCOPED_TRACE(folder);
        lines_.clear();
        // Calls run_install directly because install() would use the absolute folder_. The error
        // is then not reported as a line, which is why one line is expected.
        const auto outcome = run_install(InstallRequest{folder, true, true}, reporter_, services_);
        ASSERT_FALSE(outcome);
        EXPECT_EQ(outcome.error(), "installation folder `" + folder + "` is not an absolute path");
        EXPECT_EQ(lines_, std::vector<std::string>{"Preparing installation..."});
    }
    fs::current_path(previous);
    EXPECT_EQ(network_.plan_requests, 0);
    EXPECT_TRUE(fs::is_empty(working.path()));
    // This is where "../Fenwix" would have ended up, outside the working folder that the check
    // above covers.
    EXPECT_FALSE(fs::exists(working.path().parent_path() / "Fenwix"));
    EXPECT_FALSE(fs::exists(home_.registry_file()));
    EXPECT_FALSE(fs::exists(home_ / "Desktop/Fenwix.lnk"));
}

TEST_F(InstallPipelineTest, AFolderIsRecordedAndLinkedInOneSpellingHoweverItWasTyped) {
    // As people type folders: a separator at the end, doubled, "." and ".."
    // on the way, spaces and letters beyond ASCII.
    struct Case {
        std::string typed;  // below the home folder
        std::string recorded;
    };
    const Case cases[] = {
        {"/Apps/Fenwix/", "/Apps/Fenwix"},
        {"/Apps/Fenwix//", "/Apps/Fenwix"},
        {"//Apps//Fenwix", "/Apps/Fenwix"},
        {"/Apps/./Other/../Fenwix/", "/Apps/Fenwix"},
        {"/Mes Applis/Fénwix Grüße ✓/", "/Mes Applis/Fénwix Grüße ✓"},
    };
    network_.add("Fenwix.exe", "#!/bin/sh\n");
    network_.add("lib/core.dll", "core");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Joined as text on purpose: the path operator / would drop the home folder, since the
        // right-hand side starts with a separator, and it could not produce the doubled separators
        // some cases need.
        const std::string typed = home_.path().string() + c.typed;
        const fs::path recorded = home_.path().string() + c.recorded;
        lines_.clear();
        ASSERT_TRUE(run_install(InstallRequest{typed, true, true}, reporter_, services_)) << lines_.back();
        EXPECT_EQ(read_file(recorded / "lib/core.dll"), "core");
        EXPECT_TRUE(fs::exists(recorded / ".fenwix_manifest.json"));

        const std::string program = (recorded / "Fenwix.exe").string();
        const auto registry = test::read_reg_file(home_.registry_file());
        const auto* uninstall =
            registry.section("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Fenwix");
        ASSERT_NE(uninstall, nullptr);
        EXPECT_EQ(uninstall->value("InstallLocation"), test::RegData(recorded.string()));
        // The entry joins names with Windows' separator on every build.
        EXPECT_EQ(uninstall->value("DisplayIcon"), test::RegData(recorded.string() + "\\Fenwix.exe"));
        const auto* command = registry.section("HKEY_CURRENT_USER\\Software\\Classes\\fenwix-launcher\\shell\\open\\command");
        ASSERT_NE(command, nullptr);
        // The empty name is the key's default value. Program and argument are each in quotes, so a
        // folder such as "Mes Applis" does not split the command at its space. Unlike the icon
        // entry, this path keeps the separator of the build.
        EXPECT_EQ(command->value(""), test::RegData("\"" + program + "\" \"%1\""));
        for (const fs::path& link : {home_ / "Desktop/Fenwix.lnk", home_ / ".config/Microsoft/Windows/Start Menu/Programs/Fenwix.lnk"}) {
            EXPECT_EQ(integration::read_link_target(read_file(link)), program) << link;
        }
        // Cases that share /Apps/Fenwix would otherwise pass on files left by the one before.
        fs::remove_all(home_ / "Apps");
    }
}

TEST_F(InstallPipelineTest, AFailedPlanOrACollidingManifestDownloadsNothing) {
    network_.plan = std::unexpected(std::string("all manifest sources failed (last error: request failed: 404)"));
    EXPECT_EQ(install().error(), "all manifest sources failed (last error: request failed: 404)");

    // Replaces the failed plan with an empty valid one, to which add() can append entries again.
    network_.plan = InstallPlan{"1", "h", {}, {}};
    // The backup name is listed before the file it belongs to, so the collision must be found
    // whichever of the two comes first.
    network_.add("a.dll.bak", "pretends to be a backup");
    network_.add("a.dll", "a");
    EXPECT_EQ(install().error(), "manifest lists `a.dll.bak`, which is the backup name of `a.dll`");
    EXPECT_EQ(network_.download_requests, 0);
    EXPECT_FALSE(fs::exists(folder_));
}

TEST_F(InstallPipelineTest, ADigestMismatchOnTheLastFileChangesNothingInTheFolder) {
    fs::create_directories(folder_);
    test::write_file(folder_ / "Fenwix.exe", "old program");
    network_.add("Fenwix.exe", "new program");
    network_.add("data/table.bin", "table");
    // Only the last entry gets a digest that does not match, so Fenwix.exe has already been
    // downloaded and verified when the run fails.
    network_.plan->files.back().sha256 = std::string(64, '0');
    const auto outcome = install();
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error(), "hash mismatch for data/table.bin: expected " + std::string(64, '0') + ", got " +
                                   test::FolderNetwork::sha256_of("table"));
    // The list also shows that no staged download stays behind: a leftover Fenwix.exe.tmp would
    // appear here.
    EXPECT_EQ(files_in_folder(), std::vector<std::string>{"Fenwix.exe"});
    EXPECT_EQ(read_file(folder_ / "Fenwix.exe"), "old program");
    EXPECT_TRUE(fs::is_directory(folder_ / "data")) << "folders made for staging stay";
    EXPECT_EQ(lines_.back(), "ERROR: " + outcome.error());
}

TEST_F(InstallPipelineTest, HostilePathsWriteNothingOutsideTheFolder) {
    // Covers climbing out at once or after going down, absolute paths with and without a drive,
    // Windows device names with an extension or in small letters, a control character, and a
    // colon, which on Windows marks a drive or an alternate stream. They are refused on every
    // build, not just where they would do harm.
    for (const char* path : {"../escape.dll", "/etc/escape.dll", "C:\\escape.dll", "a/../../escape.dll", "NUL.txt",
                             "con", "tab\there.dll", "x:y.dll"}) {
        // A fresh plan for each path, so that the error can come from this entry alone and not
        // from one tried earlier.
        network_.plan = InstallPlan{"1", "h", {}, {}};
        network_.add(path, "hostile");
        const auto outcome = install();
        ASSERT_FALSE(outcome) << path;
        EXPECT_EQ(outcome.error(), fmt::format("rejected manifest entry `{}`", path));
    }
    EXPECT_TRUE(files_in_folder().empty());
    EXPECT_FALSE(fs::exists(home_ / "Apps/escape.dll"));
    EXPECT_FALSE(fs::exists(home_ / "escape.dll"));
}

TEST_F(InstallPipelineTest, ALinkOnTheWayToALaterEntryStopsTheInstallationBeforeTheFirstDownload) {
    const fs::path outside = home_ / "outside";
    fs::create_directories(outside);
    fs::create_directories(folder_);
    // The link lies on the way to the second entry, while the first is harmless. No "Downloading
    // Fenwix.exe..." line may appear, so the whole list has to be checked before any file is
    // fetched.
    fs::create_directory_symlink(outside, folder_ / "lib");
    network_.add("Fenwix.exe", "program");
    network_.add("lib/core.dll", "core");
    const auto outcome = install();
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error(), (folder_ / "lib").string() +
                                   " is a symbolic link or junction; the installer does not write through links in "
                                   "the installation folder");
    EXPECT_EQ(lines_, (std::vector<std::string>{"Preparing installation...", "ERROR: " + outcome.error()}));
    EXPECT_EQ(network_.download_requests, 0);
    EXPECT_EQ(files_in_folder(), std::vector<std::string>{});
    EXPECT_TRUE(fs::is_empty(outside));
}

TEST_F(InstallPipelineTest, AStagingNameThatIsAHardLinkIsReplacedNotWrittenThrough) {
    // A hard link passes every look at links: it is a plain file with a
    // second name. Written through, the download would land in the file
    // outside the folder that shares it.
    const fs::path outside = home_ / "outside.txt";
    test::write_file(outside, "the user's own file");
    fs::create_directories(folder_ / "lib");
    fs::create_hard_link(outside, folder_ / "Fenwix.exe.tmp");
    fs::create_hard_link(outside, folder_ / "lib/core.dll.tmp");
    network_.add("Fenwix.exe", "program");
    network_.add("lib/core.dll", "core");
    ASSERT_TRUE(install(false, false)) << lines_.back();
    EXPECT_EQ(read_file(outside), "the user's own file");
    // The two links brought the count to 3. A count of 1 shows that both staging names were
    // detached from the outside file, not merely that its text survived.
    EXPECT_EQ(fs::hard_link_count(outside), 1u);
    EXPECT_EQ(read_file(folder_ / "Fenwix.exe"), "program");
    EXPECT_EQ(read_file(folder_ / "lib/core.dll"), "core");
}

TEST_F(InstallPipelineTest, ReinstallingReplacesTheOldFilesAndStaleBackups) {
    fs::create_directories(folder_);
    test::write_file(folder_ / "Fenwix.exe", "old");
    // A backup left from some earlier run must not block the new one, and it is gone at the end,
    // as the list below shows. keep.txt stays because no manifest names it.
    test::write_file(folder_ / "Fenwix.exe.bak", "stale");
    test::write_file(folder_ / "keep.txt", "not in the manifest");
    network_.add("Fenwix.exe", "new");
    ASSERT_TRUE(install(false, false));
    EXPECT_EQ(files_in_folder(), (std::vector<std::string>{".fenwix_manifest.json", "Fenwix.exe", "keep.txt"}));
    EXPECT_EQ(read_file(folder_ / "Fenwix.exe"), "new");
}

TEST_F(InstallPipelineTest, AnUpdateRemovesWhatTheEarlierReleaseShippedAndNoLongerDoes) {
    network_.add("Fenwix.exe", "program 1");
    network_.add("lib/a.dll", "a");
    network_.add("lib/b.dll", "b");
    network_.add("lib/c.dll", "c");
    network_.add("plugins/old/x.dll", "x");
    network_.add("plugins/y.dll", "y");
    ASSERT_TRUE(install(false, false)) << lines_.back();
    // The edit changes the digest, so the file no longer matches what the first run recorded and
    // must be kept although the new release drops it.
    test::write_file(folder_ / "lib/c.dll", "c, edited by the user");
    test::write_file(folder_ / "plugins/notes.txt", "the user's own");

    // The second release drops b.dll, c.dll, x.dll and y.dll. The unedited ones are removed;
    // plugins/old goes because it is then empty, while plugins stays because of notes.txt.
    network_.plan = InstallPlan{"2.0.0", "h", {}, {}};
    network_.add("Fenwix.exe", "program 2");
    network_.add("lib/a.dll", "a 2");
    lines_.clear();
    ASSERT_TRUE(install(false, false)) << lines_.back();

    EXPECT_EQ(files_in_folder(), (std::vector<std::string>{".fenwix_manifest.json", "Fenwix.exe", "lib/a.dll",
                                                           "lib/c.dll", "plugins/notes.txt"}));
    EXPECT_EQ(read_file(folder_ / "lib/c.dll"), "c, edited by the user");
    EXPECT_FALSE(fs::exists(folder_ / "plugins/old")) << "a folder left empty goes";
    EXPECT_TRUE(std::ranges::none_of(lines_, [](const std::string& line) { return line.starts_with("WARNING: "); }));
    EXPECT_EQ(lines_.back(), "Installation complete.");
}

TEST_F(InstallPipelineTest, NamesInTheEarlierListAreCheckedAsStrictlyAsNewOnes) {
    // The earlier list is a file in a folder the user can write: each name
    // below points at a file whose bytes match the digest written for it.
    const fs::path outside = home_ / "Apps";
    const fs::path elsewhere = home_ / "elsewhere";
    network_.add("Fenwix.exe", "program");
    network_.add("lib/a.dll", "a");
    ASSERT_TRUE(install(false, false)) << lines_.back();
    fs::create_directories(elsewhere);
    // Made after the first run and not on the way to any entry of the plan, so the second run is
    // not refused because of it.
    fs::create_directory_symlink(elsewhere, folder_ / "linked");
    const std::string bait = "bait";
    // Pairs a name as the earlier list would spell it with the file that it could reach if it were
    // followed.
    const std::pair<std::string, fs::path> names[] = {
        {"../bait.dll", outside / "bait.dll"},
        {(outside / "absolute.dll").string(), outside / "absolute.dll"},
        {"linked/bait.dll", elsewhere / "bait.dll"},
        // The new release still lists it, in the spelling Windows takes for
        // the same file.
        {"LIB\\A.DLL", folder_ / "LIB/A.DLL"},
    };
    LocalManifest earlier{"1.4.0", {}};
    for (const auto& [name, file] : names) {
        fs::create_directories(file.parent_path());
        test::write_file(file, bait);
        // With a matching digest the file looks unedited, so the digest check cannot be what
        // spares it; the check of the name has to.
        earlier.files[name] = test::FolderNetwork::sha256_of(bait);
    }
    // Overwrites the record the first run wrote, so the next run reads these names as the files of
    // the earlier release.
    ASSERT_TRUE(save_local_manifest(earlier, folder_));

    lines_.clear();
    ASSERT_TRUE(install(false, false)) << lines_.back();
    for (const auto& [name, file] : names) {
        EXPECT_EQ(read_file(file), bait) << name;
    }
    EXPECT_TRUE(fs::is_symlink(folder_ / "linked"));
    // Four names but three warnings: an entry that the new release still ships is not a leftover,
    // so nothing is said about it.
    EXPECT_EQ(std::ranges::count_if(log_.records(),
                                    [](const test::CapturedRecord& r) {
                                        return r.level == log::Level::Warn && r.message.starts_with("Left `");
                                    }),
              3);
}

TEST_F(InstallPipelineTest, ADamagedEarlierListLeavesItsFilesAndDoesNotStopTheInstallation) {
    fs::create_directories(folder_);
    test::write_file(folder_ / "old.dll", "old");
    // The JSON breaks off after the key old.dll. The name can be read by eye, but a list that does
    // not parse gives no ground to delete anything.
    test::write_file(folder_ / ".fenwix_manifest.json", "{\"version\": \"1\", \"files\": {\"old.dll\": ");
    network_.add("Fenwix.exe", "program");
    ASSERT_TRUE(install(false, false)) << lines_.back();
    EXPECT_EQ(read_file(folder_ / "old.dll"), "old");
    EXPECT_TRUE(std::ranges::any_of(log_.records(), [](const test::CapturedRecord& r) {
        return r.level == log::Level::Warn && r.message.starts_with("Files of the earlier installation stay as they are: ");
    }));
}

TEST_F(InstallPipelineTest, OptionalStepsOnlyWarn) {
    network_.add("bin/core.dll", "no Fenwix.exe in this release, so no shortcut can point at it");
    // Fails the first step after the manifest, so the later lines show that the run carries on
    // past it.
    services_.write_uninstall_entry = [](const std::vector<RegistryValue>&) -> std::expected<void, std::string> {
        return std::unexpected(std::string("could not write `Publisher` (error 5)"));
    };
    ASSERT_TRUE(install(true, true));
    // Takes the lines from registration to the end: three step headings, two warnings and the
    // closing line. The Start Menu step fails too, but adds no warning here; its failure is looked
    // for in the log below.
    const std::vector<std::string> tail(lines_.end() - 6, lines_.end());
    ASSERT_EQ(tail.size(), 6u);
    EXPECT_EQ(tail[0], "Registering Fenwix with Add or Remove Programs...");
    EXPECT_EQ(tail[1], "WARNING: could not register the uninstall entry: could not write `Publisher` (error 5)");
    EXPECT_EQ(tail[2], "Creating desktop shortcut...");
    EXPECT_TRUE(tail[3].starts_with("WARNING: could not create desktop shortcut: ")) << tail[3];
    EXPECT_EQ(tail[4], "Adding Fenwix to the Start Menu...");
    EXPECT_EQ(tail[5], "Installation complete.");
    const auto records = log_.records();
    EXPECT_TRUE(std::ranges::any_of(records, [](const test::CapturedRecord& r) {
        return r.level == log::Level::Warn && r.module_path == "shared::desktop_entry" &&
               r.message.starts_with("Could not install the desktop entry: ");
    }));
}

TEST_F(InstallPipelineTest, ALocalManifestThatCannotBeWrittenFailsButLeavesTheFiles) {
    // A directory that is not empty sits where the manifest should go, so no file can take its
    // place, whatever rights the test runs with.
    fs::create_directories(folder_ / ".fenwix_manifest.json/occupied");
    network_.add("Fenwix.exe", "program");
    const auto outcome = install(false, false);
    // Unlike the steps after it, the manifest is required, since a later update relies on it. The
    // installed files are not rolled back, and registration is never reached.
    ASSERT_FALSE(outcome);
    EXPECT_TRUE(outcome.error().starts_with("failed to save local manifest: ")) << outcome.error();
    EXPECT_EQ(read_file(folder_ / "Fenwix.exe"), "program");
    EXPECT_FALSE(fs::exists(home_.registry_file())) << "nothing is registered after a failure";
}

TEST_F(InstallPipelineTest, WithoutKnownSizesTheBarAdvancesFileByFile) {
    network_.add("one.bin", std::string(200000, '1'), false);
    network_.add("two.bin", std::string(200000, '2'), false);
    network_.add("three.bin", std::string(200000, '3'), false);
    network_.add("four.bin", std::string(200000, '4'), false);
    // Every chunk arrives 100 ms after the last, so every chunk may post.
    services_.now = [this] { return clock_ += 100ms; };
    ASSERT_TRUE(install(false, false));
    // Four 64 KiB chunks a file: 65536/200000, ... per file, then the next file.
    ASSERT_GE(fractions_.size(), 16u);
    // Each of the four files is worth a quarter of the bar. Index 4 is the first chunk of the
    // second file: one file done plus 65536 / 200000 = 0.328 of the next, divided by 4, is about
    // 0.332. Index 7 is that file's last chunk, of 3392 bytes, so 2 / 4 = 0.5.
    EXPECT_FLOAT_EQ(fractions_[4], (1.0f + 65536.0f / 200000.0f) / 4.0f);
    EXPECT_FLOAT_EQ(fractions_[7], 0.5f);
    EXPECT_EQ(fractions_.back(), 1.0f);
    // The bar must never run backwards, though equal neighbours are allowed, so a repeated 1.0 at
    // the end would pass.
    EXPECT_TRUE(std::ranges::is_sorted(fractions_));
}

}  // namespace
}  // namespace fenwix
