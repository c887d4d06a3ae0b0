#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "installer/launch.h"
#include "manifest/file_digest.h"
#include "platform/files.h"
#include "platform/shell_launch.h"
#include "support/file_text.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace fenwix {
namespace {

namespace fs = std::filesystem;

TEST(Launch, ProgramPathJoinsTheFolderOnce) {
    EXPECT_EQ(installed_program_path("/opt/Fen wix"), fs::path("/opt/Fen wix/Fenwix.exe"));
    EXPECT_EQ(installed_program_path("/opt/Fen wix/"), fs::path("/opt/Fen wix/Fenwix.exe"));
}

// The program as the checked launch starts it: held open, by its descriptor.
std::expected<void, std::string> start_held(const fs::path& program) {
    auto held = platform::File::open_read_exclusive(program);
    if (!held) {
        return std::unexpected("could not hold " + program.string() + ": " + held.error().text());
    }
    return platform::shell_launch_held(*held, program, program.parent_path());
}

TEST(Launch, StartedProgramRunsInItsFolderWithoutArguments) {
    test::TempDir dir;
    const fs::path folder = dir / "Install folder";
    fs::create_directories(folder);
    const fs::path report = dir / "report";
    const fs::path program = folder / layout::PROGRAM_NAME;
    test::write_file(program, "#!/bin/sh\nprintf '%s %s' \"$#\" \"$(pwd -P)\" > '" + report.string() + ".tmp'\nmv '" +
                                  report.string() + ".tmp' '" + report.string() + "'\n");
    fs::permissions(program, fs::perms::owner_all);

    ASSERT_EQ(start_held(program), (std::expected<void, std::string>{}));

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!fs::exists(report) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(fs::exists(report)) << "the program did not run";
    EXPECT_EQ(test::read_file(report), "0 " + fs::canonical(folder).string());
}

TEST(Launch, ProgramThatCannotStartFailsAtOnce) {
    test::TempDir dir;
    const fs::path folder = dir / "folder.exe";
    fs::create_directory(folder);
    const fs::path no_interpreter = dir / "windows.exe";
    test::write_file(no_interpreter, std::string("MZ\x90\0", 4));
    fs::permissions(no_interpreter, fs::perms::owner_all);

    const std::vector<std::pair<fs::path, std::string>> cases = {
        {folder, "Permission denied (os error 13)"},
        {no_interpreter, "Exec format error (os error 8)"},
    };
    for (const auto& [program, cause] : cases) {
        EXPECT_EQ(start_held(program),
                  (std::expected<void, std::string>(std::unexpect, "could not start " + program.string() + ": " + cause)));
    }
}

TEST(Launch, ADownloadedProgramWithoutExecutePermissionStartsAsOnWindows) {
    test::TempDir dir;
    const fs::path program = dir / "Fenwix.exe";
    test::write_file(program, "#!/bin/sh\necho started > started.txt\n");
    fs::permissions(program, fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(start_held(program));
    for (int i = 0; i < 250 && !fs::exists(dir / "started.txt"); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(test::read_file(dir / "started.txt"), "started\n");
}

// A script that records that it ran, as the installed program.
std::string recording_program(const std::string& tag) {
    // Appends instead of overwriting, so a program started twice would leave its tag twice.
    return "#!/bin/sh\necho " + tag + " >> started.txt\n";
}

// value() throws when the file cannot be hashed, so a badly prepared case fails instead of passing
// with an empty digest.
std::string digest_of(const fs::path& path) { return sha256_file(path).value(); }

// Waits a little for `file`; a program that must not start gets the same time.
std::string started_tags(const fs::path& file) {
    // Gives up after 50 times 20 ms, one second. An empty result means that nothing started.
    for (int i = 0; i < 50 && !fs::exists(file); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return fs::exists(file) ? test::read_file(file) : std::string();
}

TEST(CheckedLaunch, StartsOnlyTheProgramTheReleaseListsWithTheFilesBesideIt) {
    struct Case {
        const char* name;
        // Prepares the folder; returns the files the release lists.
        std::function<std::vector<FileEntry>(const fs::path& folder)> arrange;
        std::string started;
        std::vector<test::CapturedRecord> after_launching;
    };
    const auto program_in = [](const fs::path& folder) { return folder / layout::PROGRAM_NAME; };
    // The program, a library beside it and one in a folder below, as installed.
    const auto installed = [&](const fs::path& folder) {
        test::write_file(program_in(folder), recording_program("installed"));
        test::write_file(folder / "core.dll", "library");
        fs::create_directory(folder / "engine");
        test::write_file(folder / "engine/render.dll", "library below");
        return std::vector<FileEntry>{{"Fenwix.exe", digest_of(program_in(folder)), "u"},
                                      {"core.dll", digest_of(folder / "core.dll"), "u"},
                                      {"engine/render.dll", digest_of(folder / "engine/render.dll"), "u"}};
    };
    const std::vector<Case> cases = {
        {"unchanged", installed, "installed\n", {}},
        {"one byte of the program changed",
         [&](const fs::path& folder) {
             auto files = installed(folder);
             test::write_file(program_in(folder), recording_program("installeD"));
             return files;
         },
         "", {{log::Level::Error, "FenwixInstaller", std::string(LAUNCH_CHANGED_MESSAGE)}}},
        {"a library beside the program swapped",
         [&](const fs::path& folder) {
             auto files = installed(folder);
             test::write_file(folder / "core.dll", "librarY");
             return files;
         },
         "", {{log::Level::Error, "FenwixInstaller", "core.dll changed after it was installed; Fenwix.exe was not started"}}},
        {"a library beside the program gone",
         [&](const fs::path& folder) {
             auto files = installed(folder);
             fs::remove(folder / "core.dll");
             return files;
         },
         "", {{log::Level::Error, "FenwixInstaller",
               "Failed to launch Fenwix: could not start {folder}/core.dll: No such file or directory (os error 2)"}}},
        {"a library beside the program replaced by a link to the listed one",
         [&](const fs::path& folder) {
             auto files = installed(folder);
             fs::rename(folder / "core.dll", folder / "elsewhere.dll");
             fs::create_symlink(folder / "elsewhere.dll", folder / "core.dll");
             return files;
         },
         "", {{log::Level::Error, "FenwixInstaller",
               "Failed to launch Fenwix: could not start {folder}/core.dll: Too many levels of symbolic links (os error 40)"}}},
        {"replaced by a link to the listed program",
         [&](const fs::path& folder) {
             test::write_file(folder / "elsewhere", recording_program("installed"));
             fs::create_symlink(folder / "elsewhere", program_in(folder));
             return std::vector<FileEntry>{{"Fenwix.exe", digest_of(folder / "elsewhere"), "u"}};
         },
         "", {{log::Level::Error, "FenwixInstaller",
               "Failed to launch Fenwix: could not start {folder}/Fenwix.exe: Too many levels of symbolic links (os error 40)"}}},
        {"not listed by the release",
         [&](const fs::path& folder) {
             auto files = installed(folder);
             files.erase(files.begin());
             return files;
         },
         "", {{log::Level::Error, "FenwixInstaller", std::string(LAUNCH_UNLISTED_MESSAGE)}}},
        {"missing",
         [](const fs::path&) { return std::vector<FileEntry>{{"Fenwix.exe", std::string(64, '0'), "u"}}; },
         "", {{log::Level::Error, "FenwixInstaller",
               "Failed to launch Fenwix: could not start {folder}/Fenwix.exe: No such file or directory (os error 2)"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const std::string program = program_in(dir.path()).string();
        const std::vector<FileEntry> listed = c.arrange(dir.path());
        test::LogCapture log;
        launch_installed_program(dir.path().string(), listed);

        std::vector<test::CapturedRecord> expected = {{log::Level::Info, "FenwixInstaller", "Launching " + program}};
        for (test::CapturedRecord record : c.after_launching) {
            if (const auto at = record.message.find("{folder}"); at != std::string::npos) {
                record.message.replace(at, 8, dir.path().string());
            }
            expected.push_back(record);
        }
        EXPECT_EQ(log.records(), expected);
        EXPECT_EQ(started_tags(dir / "started.txt"), c.started);
    }
}

// The host's stand-in for Windows' share lock: the held file runs even when
// another file takes its name between the check and the start.
TEST(CheckedLaunch, TheHeldFileRunsEvenWhenItsNameIsTakenOver) {
    test::TempDir dir;
    const fs::path program = dir / layout::PROGRAM_NAME;
    test::write_file(program, recording_program("checked"));
    // Opened before the swap, so `held` keeps referring to the first script after another file has
    // taken over its name.
    auto held = platform::File::open_read_exclusive(program);
    ASSERT_TRUE(held);
    test::write_file(dir / "swap", recording_program("swapped"));
    fs::rename(dir / "swap", program);

    // Path and open file now disagree. The tag `checked` shows that the open file decides what
    // runs.
    ASSERT_EQ(platform::shell_launch_held(*held, program, dir.path()), (std::expected<void, std::string>{}));
    EXPECT_EQ(started_tags(dir / "started.txt"), "checked\n");
}

TEST(CheckedLaunch, TheListedDigestIsFoundWhateverTheCaseOfItsPath) {
    const std::vector<FileEntry> files = {{"bin/Fenwix.exe", "a", "u"}, {"FENWIX.EXE", "b", "u"}, {"x.dll", "c", "u"},
                                          {"bin\\y.dll", "d", "u"}};
    EXPECT_EQ(listed_program_digest(files), "b");
    EXPECT_EQ(listed_program_digest({files[0], files[2]}), std::nullopt);
    EXPECT_EQ(files_beside_program(files), (std::vector<FileEntry>{files[2]}));
}

}  // namespace
}  // namespace fenwix
