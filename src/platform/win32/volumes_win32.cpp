#include <windows.h>

#include <string>

#include "platform/volumes.h"

namespace fenwix::platform {
namespace {

// Every place where the volume is mounted: its drive letter and any folder
// mount points, each ending with a backslash.
std::vector<std::wstring> mount_points(const std::wstring& volume_name) {
    std::wstring names(MAX_PATH, L'\0');
    for (;;) {
        DWORD needed = 0;
        if (GetVolumePathNamesForVolumeNameW(volume_name.c_str(), names.data(), static_cast<DWORD>(names.size()),
                                             &needed)) {
            break;
        }
        if (GetLastError() != ERROR_MORE_DATA || needed <= names.size()) {
            return {};
        }
        names.assign(needed, L'\0');
    }
    std::vector<std::wstring> points;
    for (const wchar_t* name = names.c_str(); *name != L'\0'; name += wcslen(name) + 1) {
        points.emplace_back(name);
    }
    return points;
}

}  // namespace

std::expected<std::vector<Volume>, OsError> mounted_volumes() {
    wchar_t volume_name[MAX_PATH] = {};
    HANDLE search = FindFirstVolumeW(volume_name, MAX_PATH);
    if (search == INVALID_HANDLE_VALUE) {
        return std::unexpected(last_os_error());
    }
    std::vector<Volume> volumes;
    do {
        for (const std::wstring& point : mount_points(volume_name)) {
            // The total free bytes, not the caller's share under a quota. A
            // volume that cannot say (an empty card reader) is left out.
            ULARGE_INTEGER total_free{};
            if (GetDiskFreeSpaceExW(point.c_str(), nullptr, nullptr, &total_free)) {
                volumes.push_back(Volume{std::filesystem::path(point), total_free.QuadPart});
            }
        }
    } while (FindNextVolumeW(search, volume_name, MAX_PATH));
    const DWORD end = GetLastError();
    FindVolumeClose(search);
    if (end != ERROR_NO_MORE_FILES) {
        return std::unexpected(os_error_from_code(static_cast<int>(end)));
    }
    return volumes;
}

std::expected<std::uint64_t, OsError> free_bytes_of(const std::filesystem::path& folder) {
    ULARGE_INTEGER total_free{};
    if (!GetDiskFreeSpaceExW(folder.c_str(), nullptr, nullptr, &total_free)) {
        return std::unexpected(last_os_error());
    }
    return total_free.QuadPart;
}

}  // namespace fenwix::platform
