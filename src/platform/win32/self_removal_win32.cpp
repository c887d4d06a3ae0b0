// Windows holds a running program's file as its image, so the uninstaller
// cannot delete its own file while it runs. MoveFileExW with
// MOVEFILE_DELAY_UNTIL_REBOOT would delete it at the next restart, but only
// for an administrator, which a per-user uninstaller is not, and the folder
// would stay until then. What per-user uninstallers do instead is leave the
// last step to a process that outlives them; here that is a copy of this
// program in the temporary folder, started with an inherited handle to this
// process. It waits until this process has ended, deletes the original file
// (retrying for a while, since the system may release the image a moment after
// the process is gone), then removes the folder when it is empty. The copy is
// in the same position as the original: it asks for its own deletion at the
// next restart, which works where the user may do that, and otherwise stays
// in the temporary folder, whose clean-up is the system's.

#include <windows.h>
#include <shellapi.h>

#include <cstdint>
#include <cwchar>
#include <string>

#include <fmt/format.h>

#include "platform/os_error.h"
#include "platform/path_text.h"
#include "platform/self_removal.h"
#include "platform/win32/wide_text.h"

namespace fenwix::platform {
namespace {

constexpr const wchar_t* REMOVER_SWITCH = L"--remove-after-exit";
// How long the helper keeps trying to delete the original once it has ended.
constexpr int DELETE_ATTEMPTS = 100;
constexpr DWORD DELETE_PAUSE_MS = 100;

// A folder argument must not end with a backslash: before the closing quote
// it would escape it.
std::wstring quoted(std::wstring text) {
    while (text.size() > 3 && (text.back() == L'\\' || text.back() == L'/')) {
        text.pop_back();
    }
    return L"\"" + text + L"\"";
}

}  // namespace

std::expected<void, std::string> remove_own_program(const std::filesystem::path& program,
                                                    const std::filesystem::path& folder) {
    const auto failed = [&](std::string_view doing) {
        const OsError error = last_os_error();
        return std::unexpected(
            fmt::format("could not remove {}: {}: {}", display_text(program), doing, error.text()));
    };
    wchar_t temp[MAX_PATH + 2] = {};
    const DWORD temp_length = GetTempPathW(MAX_PATH + 2, temp);
    if (temp_length == 0 || temp_length > MAX_PATH + 1) {
        return failed("no temporary folder");
    }
    const std::filesystem::path copy =
        std::filesystem::path(std::wstring(temp, temp_length)) /
        (L"FenwixUninstaller-" + std::to_wstring(GetCurrentProcessId()) + L".exe");
    if (!CopyFileW(win32::extended_length_path(program).c_str(), win32::extended_length_path(copy).c_str(), FALSE)) {
        return failed("copying it to the temporary folder");
    }

    HANDLE self = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &self, SYNCHRONIZE, TRUE,
                         0)) {
        const auto error = failed("no handle to wait for");
        DeleteFileW(win32::extended_length_path(copy).c_str());
        return error;
    }
    std::wstring command = quoted(copy.native()) + L" " + REMOVER_SWITCH + L" " +
                           std::to_wstring(reinterpret_cast<std::uintptr_t>(self)) + L" " +
                           quoted(win32::without_extended_prefix(program.native())) + L" " +
                           quoted(win32::without_extended_prefix(folder.native()));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // Its working folder is the temporary one: a process's working folder
    // cannot be removed while it runs.
    const std::wstring working = std::wstring(temp, temp_length);
    const BOOL started = CreateProcessW(copy.c_str(), command.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                                        nullptr, working.c_str(), &startup, &process);
    if (!started) {
        const auto error = failed("starting the helper");
        CloseHandle(self);
        DeleteFileW(win32::extended_length_path(copy).c_str());
        return error;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    CloseHandle(self);
    return {};
}

std::optional<int> run_own_program_remover() {
    int count = 0;
    LPWSTR* args = CommandLineToArgvW(GetCommandLineW(), &count);
    if (args == nullptr) {
        return std::nullopt;
    }
    if (count != 5 || std::wcscmp(args[1], REMOVER_SWITCH) != 0) {
        LocalFree(args);
        return std::nullopt;
    }
    const auto parent = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(std::wcstoull(args[2], nullptr, 10)));
    const std::filesystem::path program(args[3]);
    const std::filesystem::path folder(args[4]);
    LocalFree(args);

    // The uninstaller may still show its last message for as long as the user
    // leaves it open.
    WaitForSingleObject(parent, INFINITE);
    CloseHandle(parent);

    const std::wstring program_name = win32::extended_length_path(program);
    bool deleted = false;
    for (int attempt = 0; attempt < DELETE_ATTEMPTS && !deleted; ++attempt) {
        deleted = DeleteFileW(program_name.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND;
        if (!deleted) {
            Sleep(DELETE_PAUSE_MS);
        }
    }
    // Not empty when the user keeps files of their own there: it stays.
    RemoveDirectoryW(win32::extended_length_path(folder).c_str());

    wchar_t own[MAX_PATH + 1] = {};
    if (const DWORD length = GetModuleFileNameW(nullptr, own, MAX_PATH + 1); length > 0 && length <= MAX_PATH) {
        MoveFileExW(own, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
    }
    return deleted ? 0 : 1;
}

}  // namespace fenwix::platform
