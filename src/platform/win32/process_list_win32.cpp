#include <windows.h>
#include <tlhelp32.h>

#include <string>

#include "platform/process_list.h"
#include "platform/win32/wide_text.h"

namespace fenwix::platform {
namespace {

// Limited query rights are all QueryFullProcessImageNameW needs, and they are
// granted for more processes than full query rights (elevated ones of the same
// user, for one). Those still refused have no path.
std::optional<std::filesystem::path> image_path(DWORD process_id) {
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process_id);
    if (process == nullptr) {
        return std::nullopt;
    }
    std::optional<std::filesystem::path> path;
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        auto length = static_cast<DWORD>(buffer.size());
        if (QueryFullProcessImageNameW(process, 0, buffer.data(), &length)) {
            buffer.resize(length);
            path = std::filesystem::path(win32::without_extended_prefix(std::move(buffer)));
            break;
        }
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || buffer.size() >= 65536) {
            break;
        }
        buffer.resize(buffer.size() * 2);
    }
    CloseHandle(process);
    return path;
}

}  // namespace

std::expected<std::vector<RunningProcess>, OsError> running_processes() {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return std::unexpected(last_os_error());
    }
    std::vector<RunningProcess> processes;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        processes.push_back(RunningProcess{entry.th32ProcessID, image_path(entry.th32ProcessID)});
    }
    const DWORD end = GetLastError();
    CloseHandle(snapshot);
    if (end != ERROR_NO_MORE_FILES && processes.empty()) {
        return std::unexpected(os_error_from_code(static_cast<int>(end)));
    }
    return processes;
}

}  // namespace fenwix::platform
