#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include "installer/launch.h"
#include "manifest/file_digest.h"
#include "platform/files.h"
#include "platform/process_info.h"
#include "platform/path_text.h"
#include "platform/process_list.h"
#include "platform/shell_launch.h"
#include "support/file_text.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace fenwix {
namespace {

namespace fs = std::filesystem;

fs::path probe() { return platform::executable_path()->parent_path() / L"win32_probe.exe"; }

// A copy of the probe under `name`, started with `argument`; ended with the test.
class StartedCopy {
public:
    StartedCopy(const fs::path& folder, const std::wstring& name, const std::wstring& argument)
        : path_(folder / name) {
        (void)platform::create_directories(folder);
        if (!CopyFileW(probe().c_str(), path_.c_str(), FALSE)) {
            return;
        }
        std::wstring command = L"\"" + path_.native() + L"\" " + argument;
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        if (CreateProcessW(path_.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(),
                           &startup, &process_)) {
            CloseHandle(process_.hThread);
        }
    }
    ~StartedCopy() {
        if (process_.hProcess != nullptr) {
            TerminateProcess(process_.hProcess, 0);
            WaitForSingleObject(process_.hProcess, INFINITE);
            CloseHandle(process_.hProcess);
        }
    }
    bool started() const { return process_.hProcess != nullptr; }
    unsigned long id() const { return process_.dwProcessId; }
    const fs::path& path() const { return path_; }
    DWORD wait_for_exit() {
        if (process_.hProcess == nullptr) {
            return 0xFFFFFFFF;
        }
        WaitForSingleObject(process_.hProcess, INFINITE);
        DWORD code = 0;
        GetExitCodeProcess(process_.hProcess, &code);
        return code;
    }

private:
    fs::path path_;
    PROCESS_INFORMATION process_{};
};

std::optional<platform::RunningProcess> find_process(unsigned long id) {
    // A process just created may not be in the system's list yet.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < give_up) {
        auto processes = platform::running_processes();
        if (processes) {
            for (const auto& process : *processes) {
                if (process.id == id) {
                    return process;
                }
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return std::nullopt;
}

TEST(ProcessList, SeesEachRunningProgramWithItsFullPathAsNamed) {
    test::TempDir dir;
    int folder = 0;
    for (const std::wstring name : {L"Fenwix.exe", L"FENWIX.EXE", L"Fenwix.exe.tmp"}) {
        SCOPED_TRACE(fs::path(name).string());
        // One folder each: the file system ignores case, so a second copy
        // in the same folder would keep the first one's name.
        StartedCopy copy(dir / std::to_wstring(++folder) / L"Some folder", name, L"wait");
        ASSERT_TRUE(copy.started());
        const auto seen = find_process(copy.id());
        ASSERT_TRUE(seen.has_value()) << "the process is not in the list";
        ASSERT_TRUE(seen->executable.has_value());
        EXPECT_EQ(seen->executable->filename().native(), name);
        EXPECT_TRUE(fs::equivalent(*seen->executable, copy.path())) << seen->executable->string();
    }
    const auto self = find_process(platform::current_process_id());
    ASSERT_TRUE(self.has_value());
    EXPECT_EQ(self->executable, platform::executable_path());
}

// Wine, like Windows, refuses to start a program whose path passes MAX_PATH
// (ERROR_INVALID_NAME), so this one lives in an ordinary folder.
TEST(ExecutablePath, TheLogLiesNextToTheProgramAndNamesIt) {
    test::TempDir dir;
    const fs::path folder = dir / L"Down loads";
    StartedCopy copy(folder, L"Fenwix.Setup.exe", L"log");
    ASSERT_TRUE(copy.started());
    EXPECT_EQ(copy.wait_for_exit(), 0u);
    const std::string log = test::read_file(folder / L"Fenwix.log");
    EXPECT_NE(log.find("INFO  FenwixInstaller::logfile] Fenwix 2.0.0 (" + copy.path().string() + ")\n"),
              std::string::npos)
        << log;
    EXPECT_TRUE(log.ends_with(" ERROR FenwixInstaller] the probe keeps its log\n")) << log;
    EXPECT_FALSE(fs::exists(folder / L"Fenwix.Setup.log"));
}

// What the loader reads from the program file: the installer's own manifest.
TEST(Manifest, AsksForNoElevationAndForLongPaths) {
    HMODULE probe_file = LoadLibraryExW(probe().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(probe_file, nullptr);
    constexpr auto manifest_id = static_cast<std::uintptr_t>(1);  // CREATEPROCESS_MANIFEST_RESOURCE_ID
    constexpr auto manifest_type = static_cast<std::uintptr_t>(24);  // RT_MANIFEST
    HRSRC found = FindResourceW(probe_file, reinterpret_cast<LPCWSTR>(manifest_id), reinterpret_cast<LPCWSTR>(manifest_type));
    ASSERT_NE(found, nullptr);
    const auto* bytes = static_cast<const char*>(LockResource(LoadResource(probe_file, found)));
    const std::string manifest(bytes, SizeofResource(probe_file, found));
    FreeLibrary(probe_file);
    EXPECT_NE(manifest.find(R"(<requestedExecutionLevel level="asInvoker" uiAccess="false"/>)"), std::string::npos);
    EXPECT_NE(manifest.find(R"(<longPathAware xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">true</longPathAware>)"),
              std::string::npos);
}

TEST(CrashHandler, APanicIsLoggedAndEndsTheProcess) {
    test::TempDir dir;
    StartedCopy copy(dir.path(), L"FenwixSetup.exe", L"panic");
    ASSERT_TRUE(copy.started());
    EXPECT_NE(copy.wait_for_exit(), 0u);
    const std::string log = test::read_file(dir / L"FenwixSetup.log");
    EXPECT_TRUE(std::regex_search(log, std::regex(R"(\] Started [^\n]*\n\[[^\]]* ERROR FenwixInstaller::logfile\] )"
                                                  R"(PANIC at [^\n]*win32_probe\.cpp:\d+:\d+: the probe broke on purpose\n$)")))
        << log;
}

TEST(ShellLaunch, StartsTheProgramInItsFolderWithoutArguments) {
    test::TempDir dir;
    const fs::path folder = dir / L"Fen wix Zo\u00EB";
    fs::create_directories(folder);
    const fs::path program = folder / L"Fenwix.exe";
    ASSERT_TRUE(CopyFileW(probe().c_str(), program.c_str(), FALSE));

    auto held = platform::File::open_read_exclusive(program);
    ASSERT_TRUE(held);
    ASSERT_EQ(platform::shell_launch_held(*held, program, folder), (std::expected<void, std::string>{}));
    const fs::path report = folder / L"probe_report.txt";
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::string bytes;
    while (bytes.empty() && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        bytes = test::read_file(report);
    }
    const std::wstring text(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / 2);
    EXPECT_EQ(text, folder.native() + L"\n0");
}

TEST(ShellLaunch, AMissingProgramFailsWithTheShellsCode) {
    test::TempDir dir;
    // The handle is only held, never started from: the shell goes by the name.
    const fs::path other = dir / L"other.exe";
    ASSERT_TRUE(CopyFileW(probe().c_str(), other.c_str(), FALSE));
    auto held = platform::File::open_read_exclusive(other);
    ASSERT_TRUE(held);
    EXPECT_EQ(platform::shell_launch_held(*held, dir / L"Fenwix.exe", dir.path()),
              (std::expected<void, std::string>(std::unexpect, "ShellExecuteW failed (code 2)")));
}


// The report the probe writes when started without arguments, or nothing after `wait`.
std::wstring probe_report(const fs::path& folder, std::chrono::seconds wait) {
    const auto give_up = std::chrono::steady_clock::now() + wait;
    std::string bytes = test::read_file(folder / L"probe_report.txt");
    while (bytes.empty() && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        bytes = test::read_file(folder / L"probe_report.txt");
    }
    return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / 2);
}

TEST(CheckedLaunch, NobodyCanWriteRenameOrDeleteTheHeldProgramUntilItHasStarted) {
    test::TempDir dir;
    const fs::path program = dir / L"Fenwix.exe";
    ASSERT_TRUE(CopyFileW(probe().c_str(), program.c_str(), FALSE));
    auto held = platform::File::open_read_exclusive(program);
    ASSERT_TRUE(held);

    HANDLE writer = CreateFileW(program.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    if (writer != INVALID_HANDLE_VALUE) {
        CloseHandle(writer);
    }
    EXPECT_FALSE(MoveFileExW(program.c_str(), (dir / L"moved.exe").c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_FALSE(DeleteFileW(program.c_str()));
    const fs::path swap = dir / L"swap.exe";
    ASSERT_TRUE(CopyFileW(probe().c_str(), swap.c_str(), FALSE));
    EXPECT_FALSE(MoveFileExW(swap.c_str(), program.c_str(), MOVEFILE_REPLACE_EXISTING));

    ASSERT_EQ(platform::shell_launch_held(*held, program, dir.path()), (std::expected<void, std::string>{}));
    EXPECT_EQ(probe_report(dir.path(), std::chrono::seconds(30)), dir.path().native() + L"\n0");
}

// The loader maps what the program imports after its process exists, so the
// files beside it stay held until the program runs its own code.
TEST(CheckedLaunch, TheFilesBesideTheProgramStayHeldUntilItHasStarted) {
    test::TempDir dir;
    const fs::path program = dir / L"Fenwix.exe";
    const fs::path library = dir / L"held.dll";
    ASSERT_TRUE(CopyFileW(probe().c_str(), program.c_str(), FALSE));
    test::write_file(library, "library");
    const std::vector<FileEntry> listed = {{"Fenwix.exe", sha256_file(program).value(), "u"},
                                           {"held.dll", sha256_file(library).value(), "u"}};
    test::LogCapture log;
    launch_installed_program(platform::display_text(dir.path()), listed);
    EXPECT_EQ(log.records().back().level, log::Level::Info);
    EXPECT_EQ(probe_report(dir.path(), std::chrono::seconds(30)), dir.path().native() + L"\n0\nheld");
}

TEST(CheckedLaunch, AChangedProgramOrLibraryBesideItIsNotStarted) {
    test::TempDir dir;
    const fs::path program = dir / L"Fenwix.exe";
    const fs::path library = dir / L"core.dll";
    ASSERT_TRUE(CopyFileW(probe().c_str(), program.c_str(), FALSE));
    test::write_file(library, "library");
    const std::vector<FileEntry> listed = {{"Fenwix.exe", sha256_file(program).value(), "u"},
                                           {"core.dll", sha256_file(library).value(), "u"}};
    const std::string folder = platform::display_text(dir.path());
    test::LogCapture log;

    test::write_file(program, test::read_file(probe()) + "x");
    launch_installed_program(folder, listed);
    EXPECT_EQ(log.records().back(),
              (test::CapturedRecord{log::Level::Error, "FenwixInstaller", std::string(LAUNCH_CHANGED_MESSAGE)}));
    EXPECT_EQ(probe_report(dir.path(), std::chrono::seconds(3)), L"");

    test::write_file(program, test::read_file(probe()));
    test::write_file(library, "librarY");
    launch_installed_program(folder, listed);
    EXPECT_EQ(log.records().back(), (test::CapturedRecord{log::Level::Error, "FenwixInstaller",
                                                          "core.dll changed after it was installed; Fenwix.exe was not started"}));
    EXPECT_EQ(probe_report(dir.path(), std::chrono::seconds(3)), L"");

    test::write_file(library, "library");
    launch_installed_program(folder, listed);
    EXPECT_EQ(log.records().back().level, log::Level::Info);
    EXPECT_EQ(probe_report(dir.path(), std::chrono::seconds(30)), dir.path().native() + L"\n0");
}

}  // namespace
}  // namespace fenwix
