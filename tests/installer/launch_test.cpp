#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "installer/launch.h"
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

TEST(Launch, StartedProgramRunsInItsFolderWithoutArguments) {
    test::TempDir dir;
    const fs::path folder = dir / "Install folder";
    fs::create_directories(folder);
    const fs::path report = dir / "report";
    const fs::path program = folder / INSTALLED_EXE_NAME;
    test::write_file(program, "#!/bin/sh\nprintf '%s %s' \"$#\" \"$(pwd -P)\" > '" + report.string() + ".tmp'\nmv '" +
                                  report.string() + ".tmp' '" + report.string() + "'\n");
    fs::permissions(program, fs::perms::owner_all);

    ASSERT_EQ(launch_elevated(program), (std::expected<void, std::string>{}));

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
        {dir / "Fenwix.exe", "No such file or directory (os error 2)"},
        {folder, "Permission denied (os error 13)"},
        {no_interpreter, "Exec format error (os error 8)"},
    };
    for (const auto& [program, cause] : cases) {
        EXPECT_EQ(launch_elevated(program),
                  (std::expected<void, std::string>(std::unexpect, "could not start " + program.string() + ": " + cause)));
    }
}

TEST(Launch, ADownloadedProgramWithoutExecutePermissionStartsAsOnWindows) {
    test::TempDir dir;
    const fs::path program = dir / "Fenwix.exe";
    test::write_file(program, "#!/bin/sh\necho started > started.txt\n");
    fs::permissions(program, fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(launch_elevated(program));
    for (int i = 0; i < 250 && !fs::exists(dir / "started.txt"); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(test::read_file(dir / "started.txt"), "started\n");
}

TEST(Launch, MissingInstalledProgramIsLoggedAsError) {
    test::TempDir dir;
    const std::string program = (dir / "Fenwix.exe").string();
    test::LogCapture log;
    launch_installed_program(dir.path().string());
    EXPECT_EQ(log.records(),
              (std::vector<test::CapturedRecord>{
                  {log::Level::Info, "FenwixInstaller", "Launching " + program},
                  {log::Level::Error, "FenwixInstaller",
                   "Failed to launch Fenwix: could not start " + program + ": No such file or directory (os error 2)"}}));
}

}  // namespace
}  // namespace fenwix
