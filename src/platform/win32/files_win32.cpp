// Every path goes to the system in its "\\?\" form (wide_text.h), so folders
// and entries deeper than MAX_PATH work like any other. std::filesystem is not
// used for folders here: MinGW's directory iteration and removal fail on such
// paths.

#include "platform/win32/files_win32.h"

#include <windows.h>

#include <limits>
#include <thread>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/win32/wide_text.h"

namespace fenwix::platform {
namespace {

constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE as_handle(File::NativeHandle handle) { return reinterpret_cast<HANDLE>(handle); }

std::expected<File::NativeHandle, OsError> open(const std::filesystem::path& path, DWORD access, DWORD disposition) {
    const std::wstring name = win32::extended_length_path(path);
    HANDLE handle = CreateFileW(name.c_str(), access, SHARE_ALL, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return std::unexpected(last_os_error());
    }
    return reinterpret_cast<File::NativeHandle>(handle);
}

std::uint64_t filetime(const FILETIME& time) {
    return (std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime;
}

bool is_directory(const std::wstring& name) {
    const DWORD attributes = GetFileAttributesW(name.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Length of the part of an extended path that is never created: "\\?\C:" or
// "\\?\UNC\server\share".
std::size_t root_length(const std::wstring& name) {
    if (name.starts_with(L"\\\\?\\UNC\\")) {
        const auto server_end = name.find(L'\\', 8);
        const auto share_end = server_end == std::wstring::npos ? server_end : name.find(L'\\', server_end + 1);
        return share_end == std::wstring::npos ? name.size() : share_end;
    }
    if (name.starts_with(L"\\\\?\\") && name.size() >= 6 && name[5] == L':') {
        return 6;
    }
    return 0;
}

// `name` is in the extended form, without a trailing backslash. The part that
// exists is found from the bottom, then each missing folder is made from the
// top: a path of thousands of components costs a loop, never a deep stack.
std::expected<void, OsError> create_folder_chain(const std::wstring& name) {
    std::vector<std::size_t> missing_ends;
    std::size_t end = name.size();
    while (!is_directory(name.substr(0, end))) {
        missing_ends.push_back(end);
        const auto cut = name.find_last_of(L'\\', end - 1);
        if (cut == std::wstring::npos || cut <= root_length(name)) {
            break;
        }
        end = cut;
    }
    for (auto at = missing_ends.rbegin(); at != missing_ends.rend(); ++at) {
        const std::wstring folder = name.substr(0, *at);
        if (!CreateDirectoryW(folder.c_str(), nullptr)) {
            const DWORD error = GetLastError();
            // Someone else may have made it in the meantime.
            if (error == ERROR_ALREADY_EXISTS && is_directory(folder)) {
                continue;
            }
            return std::unexpected(os_error_from_code(static_cast<int>(error)));
        }
    }
    return {};
}

}  // namespace

void File::close() {
    if (handle_ != invalid_handle) {
        CloseHandle(as_handle(handle_));
        handle_ = invalid_handle;
    }
}

std::expected<File, OsError> File::create_replacing_now(const std::filesystem::path& path) {
    // DeleteFileW removes a link, not what it leads to; CREATE_NEW then fails
    // rather than opening a name that came back in between.
    if (!DeleteFileW(win32::extended_length_path(path).c_str())) {
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
            return std::unexpected(os_error_from_code(static_cast<int>(error)));
        }
    }
    auto handle = open(path, GENERIC_WRITE, CREATE_NEW);
    if (!handle) {
        return std::unexpected(handle.error());
    }
    return File(*handle);
}

std::expected<File, OsError> File::open_read(const std::filesystem::path& path) {
    auto handle = open(path, GENERIC_READ, OPEN_EXISTING);
    if (!handle) {
        return std::unexpected(handle.error());
    }
    return File(*handle);
}

std::expected<File, OsError> File::open_read_exclusive(const std::filesystem::path& path) {
    // Sharing reading only also lets the shell and the loader open the file
    // to run it (execute access counts as reading), while every open for
    // writing or deleting, and so every rename, fails until this handle closes.
    const std::wstring name = win32::extended_length_path(path);
    HANDLE handle = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return std::unexpected(last_os_error());
    }
    return File(reinterpret_cast<File::NativeHandle>(handle));
}

std::expected<void, OsError> File::write_all(std::span<const std::byte> data) {
    constexpr std::size_t largest_write = 1u << 30;
    while (!data.empty()) {
        const auto chunk = static_cast<DWORD>(std::min(data.size(), largest_write));
        DWORD written = 0;
        if (!WriteFile(as_handle(handle_), data.data(), chunk, &written, nullptr)) {
            return std::unexpected(last_os_error());
        }
        if (written == 0) {
            return std::unexpected(os_error_from_code(ERROR_WRITE_FAULT));
        }
        data = data.subspan(written);
    }
    return {};
}

std::expected<void, OsError> File::write_all(std::string_view text) {
    return write_all(std::as_bytes(std::span(text.data(), text.size())));
}

std::expected<std::size_t, OsError> File::read(std::span<std::byte> buffer) {
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(buffer.size(), std::numeric_limits<DWORD>::max()));
    DWORD got = 0;
    if (!ReadFile(as_handle(handle_), buffer.data(), chunk, &got, nullptr)) {
        if (GetLastError() == ERROR_BROKEN_PIPE) {
            return 0;
        }
        return std::unexpected(last_os_error());
    }
    return static_cast<std::size_t>(got);
}

std::expected<void, OsError> File::sync_to_device() {
    if (!FlushFileBuffers(as_handle(handle_))) {
        return std::unexpected(last_os_error());
    }
    return {};
}

std::expected<FileMetadata, OsError> file_metadata(const std::filesystem::path& path) {
    const std::wstring name = win32::extended_length_path(path);
    // Backup semantics opens folders too; without FILE_FLAG_OPEN_REPARSE_POINT
    // a symbolic link is followed.
    HANDLE handle = CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES, SHARE_ALL, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return std::unexpected(last_os_error());
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const bool read = GetFileInformationByHandle(handle, &info) != 0;
    const OsError error = read ? OsError{} : last_os_error();
    CloseHandle(handle);
    if (!read) {
        return std::unexpected(error);
    }
    FileMetadata metadata;
    metadata.attributes = info.dwFileAttributes;
    metadata.size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
    metadata.creation_time = filetime(info.ftCreationTime);
    metadata.last_access_time = filetime(info.ftLastAccessTime);
    metadata.last_write_time = filetime(info.ftLastWriteTime);
    return metadata;
}

std::expected<void, OsError> win32::rename_replacing_with_pauses(const std::filesystem::path& from,
                                                                 const std::filesystem::path& to, const Pause& pause) {
    const std::wstring source = extended_length_path(from);
    const std::wstring target = extended_length_path(to);
    for (int pauses = 0;; ++pauses) {
        if (MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            return {};
        }
        const DWORD error = GetLastError();
        const bool transient = error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED;
        if (!transient || pauses == RENAME_RETRY_PAUSES) {
            return std::unexpected(os_error_from_code(static_cast<int>(error)));
        }
        pause(RENAME_RETRY_PAUSE);
    }
}

std::expected<void, OsError> rename_replacing(const std::filesystem::path& from, const std::filesystem::path& to) {
    return win32::rename_replacing_with_pauses(from, to,
                                               [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); });
}

std::expected<void, OsError> remove_file(const std::filesystem::path& path) {
    const std::wstring name = win32::extended_length_path(path);
    if (!DeleteFileW(name.c_str())) {
        return std::unexpected(last_os_error());
    }
    return {};
}

std::expected<void, OsError> remove_empty_folder(const std::filesystem::path& path) {
    const std::wstring name = win32::extended_length_path(path);
    if (!RemoveDirectoryW(name.c_str())) {
        return std::unexpected(last_os_error());
    }
    return {};
}

std::expected<void, OsError> create_directories(const std::filesystem::path& path) {
    std::wstring name = win32::extended_length_path(path);
    while (name.size() > root_length(name) + 1 && name.back() == L'\\') {
        name.pop_back();
    }
    return create_folder_chain(name);
}

std::expected<void, OsError> create_directory(const std::filesystem::path& path) {
    const std::wstring name = win32::extended_length_path(path);
    if (CreateDirectoryW(name.c_str(), nullptr)) {
        return {};
    }
    const DWORD error = GetLastError();
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (error == ERROR_ALREADY_EXISTS && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        return {};
    }
    // A file or a link in the way is reported as the system reports it.
    return std::unexpected(os_error_from_code(static_cast<int>(error)));
}

std::expected<bool, OsError> is_link(const std::filesystem::path& path) {
    // The attributes are those of the name itself: a symbolic link or a
    // junction is reported as a reparse point, not followed.
    const std::wstring name = win32::extended_length_path(path);
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
            return false;
        }
        return std::unexpected(os_error_from_code(static_cast<int>(error)));
    }
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// The cache manager's lazy writer starts on dirty pages within a second by
// itself.
void begin_flush(const std::filesystem::path&) {}

std::expected<void, OsError> sync_file(const std::filesystem::path& path) {
    // FlushFileBuffers needs a handle with write access, which a scanner that
    // holds the new file for a moment refuses just as it refuses a rename.
    auto handle = open(path, GENERIC_WRITE, OPEN_EXISTING);
    for (int pauses = 0; !handle; ++pauses) {
        const int error = handle.error().code;
        const bool transient = error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED;
        if (!transient || pauses == win32::RENAME_RETRY_PAUSES) {
            return std::unexpected(handle.error());
        }
        std::this_thread::sleep_for(win32::RENAME_RETRY_PAUSE);
        handle = open(path, GENERIC_WRITE, OPEN_EXISTING);
    }
    const bool flushed = FlushFileBuffers(as_handle(*handle)) != 0;
    const OsError error = flushed ? OsError{} : last_os_error();
    CloseHandle(as_handle(*handle));
    if (!flushed) {
        return std::unexpected(error);
    }
    return {};
}

// Every rename goes through MoveFileExW with MOVEFILE_WRITE_THROUGH, which
// returns only once the move is on the disk, and NTFS logs folder changes in
// its journal: a folder has nothing of its own to flush.
std::expected<void, OsError> sync_folder(const std::filesystem::path&) { return {}; }

bool exists(const std::filesystem::path& path) {
    const std::wstring name = win32::extended_length_path(path);
    return GetFileAttributesW(name.c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace fenwix::platform
