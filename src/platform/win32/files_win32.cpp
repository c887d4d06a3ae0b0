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

// These three keep libstdc++'s file operations (fs_ops.o) out of the
// programs: lld takes an archive member whole, and that one brings the
// library's stream classes and copy code along.
bool is_folder(const std::filesystem::path& path) { return is_directory(win32::extended_length_path(path)); }

// As std::filesystem::absolute does it on Windows.
std::filesystem::path absolute_path(const std::filesystem::path& path) {
    if (path.empty() || path.is_absolute()) {
        return path;
    }
    std::optional<std::wstring> full = win32::full_path_name(path.native());
    return full ? std::filesystem::path(std::move(*full)) : path;
}

// As std::filesystem::weakly_canonical does it on Windows, where it resolves
// no links: the leading part that exists made absolute, the rest appended as
// written, then "." and ".." folded. A path of which nothing exists stays
// relative.
std::filesystem::path resolved_path(const std::filesystem::path& path) {
    std::filesystem::path existing;
    auto component = path.begin();
    for (; component != path.end(); ++component) {
        std::filesystem::path longer = existing / *component;
        if (!platform::exists(longer)) {
            break;
        }
        existing = std::move(longer);
    }
    std::filesystem::path result = existing.empty() ? existing : absolute_path(existing.lexically_normal());
    for (; component != path.end(); ++component) {
        result /= *component;
    }
    return result.lexically_normal();
}

}  // namespace fenwix::platform

namespace fenwix::platform {
namespace {

// "The request would have required a reparse point to be followed": the
// system's own word for what a held folder refuses.
constexpr DWORD LINK_REFUSED = 4395;  // ERROR_REPARSE_POINT_ENCOUNTERED

// Every access but deletion is shared: a held folder cannot be renamed or
// removed, and so cannot be swapped for a link, until it is let go.
constexpr DWORD SHARE_NO_DELETE = FILE_SHARE_READ | FILE_SHARE_WRITE;

struct Handle {
    HANDLE value = INVALID_HANDLE_VALUE;
    Handle() = default;
    explicit Handle(HANDLE h) : value(h) {}
    Handle(Handle&& other) noexcept : value(std::exchange(other.value, INVALID_HANDLE_VALUE)) {}
    Handle& operator=(Handle&& other) noexcept {
        std::swap(value, other.value);
        return *this;
    }
    ~Handle() {
        if (value != INVALID_HANDLE_VALUE) {
            CloseHandle(value);
        }
    }
};

std::expected<std::wstring, OsError> final_path_of(HANDLE handle) {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()),
                                                       FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0) {
            return std::unexpected(last_os_error());
        }
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(length + 1);
    }
}

bool one_component(const std::filesystem::path& name) {
    const std::wstring& text = name.native();
    return !text.empty() && text != L"." && text != L".." && text.find_first_of(L"\\/:") == std::wstring::npos;
}

std::wstring joined(const std::wstring& folder, const std::filesystem::path& name) {
    return folder.ends_with(L'\\') ? folder + name.native() : folder + L"\\" + name.native();
}

// Whether `child`, a final path, is one name directly below `folder`'s, as
// NTFS compares names.
bool directly_below(const std::wstring& child, const std::wstring& folder) {
    const std::wstring prefix = folder.ends_with(L'\\') ? folder : folder + L"\\";
    if (child.size() <= prefix.size()) {
        return false;
    }
    if (CompareStringOrdinal(child.c_str(), static_cast<int>(prefix.size()), prefix.c_str(),
                             static_cast<int>(prefix.size()), TRUE) != CSTR_EQUAL) {
        return false;
    }
    return child.find(L'\\', prefix.size()) == std::wstring::npos;
}

// Opens `name` below the folder whose final path is `folder` as itself, and
// refuses it unless it is what it should be: no reparse point, a folder or a
// file as asked, and (its final path read back) directly below the folder.
std::expected<Handle, OsError> open_below(const std::wstring& folder, const std::filesystem::path& name, DWORD access,
                                          DWORD share, bool want_folder) {
    if (!one_component(name)) {
        return std::unexpected(os_error_from_code(ERROR_INVALID_NAME));
    }
    const std::wstring path = joined(folder, name);
    const DWORD flags = FILE_FLAG_OPEN_REPARSE_POINT | (want_folder ? FILE_FLAG_BACKUP_SEMANTICS : 0);
    Handle handle(CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING, flags, nullptr));
    if (handle.value == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // Whatever the open said, a reparse point under the name is the answer.
        const DWORD attributes = GetFileAttributesW(path.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
            return std::unexpected(os_error_from_code(LINK_REFUSED));
        }
        return std::unexpected(os_error_from_code(static_cast<int>(error)));
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle.value, &info)) {
        return std::unexpected(last_os_error());
    }
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        return std::unexpected(os_error_from_code(LINK_REFUSED));
    }
    const bool is_folder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (is_folder != want_folder) {
        return std::unexpected(os_error_from_code(want_folder ? ERROR_DIRECTORY : ERROR_ACCESS_DENIED));
    }
    auto final_path = final_path_of(handle.value);
    if (!final_path) {
        return std::unexpected(final_path.error());
    }
    // A link the flag did not stop (a system that follows it anyway) still
    // ends somewhere else.
    if (!directly_below(*final_path, folder)) {
        return std::unexpected(os_error_from_code(LINK_REFUSED));
    }
    return handle;
}

std::expected<void, OsError> delete_through(HANDLE handle) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    if (!SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition)) {
        return std::unexpected(last_os_error());
    }
    return {};
}

FileIdentity identity_of(const BY_HANDLE_FILE_INFORMATION& info) {
    return FileIdentity{info.dwVolumeSerialNumber, (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

}  // namespace

std::expected<FileIdentity, OsError> file_identity(const std::filesystem::path& path) {
    const std::wstring name = win32::extended_length_path(path);
    Handle handle(CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES, SHARE_ALL, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (handle.value == INVALID_HANDLE_VALUE) {
        return std::unexpected(last_os_error());
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle.value, &info)) {
        return std::unexpected(last_os_error());
    }
    return identity_of(info);
}

struct HeldFolder::Native {
    Handle handle;
    // Where the held folder really is; every name below it is joined to this.
    std::wstring final_path;
};

struct HeldFile::Native {
    Handle handle;
};

HeldFolder::HeldFolder(std::unique_ptr<Native> native, std::filesystem::path path)
    : native_(std::move(native)), path_(std::move(path)) {}
HeldFolder::HeldFolder(HeldFolder&& other) noexcept = default;
HeldFolder& HeldFolder::operator=(HeldFolder&& other) noexcept = default;
HeldFolder::~HeldFolder() = default;

std::expected<HeldFolder, OsError> HeldFolder::open(const std::filesystem::path& folder) {
    const std::wstring name = win32::extended_length_path(folder);
    auto native = std::make_unique<Native>();
    native->handle = Handle(CreateFileW(name.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES, SHARE_NO_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (native->handle.value == INVALID_HANDLE_VALUE) {
        return std::unexpected(last_os_error());
    }
    auto final_path = final_path_of(native->handle.value);
    if (!final_path) {
        return std::unexpected(final_path.error());
    }
    native->final_path = std::move(*final_path);
    return HeldFolder(std::move(native), folder);
}

std::expected<HeldFolder, OsError> HeldFolder::open_folder(const std::filesystem::path& name) const {
    auto handle = open_below(native_->final_path, name, FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES, SHARE_NO_DELETE,
                             true);
    if (!handle) {
        return std::unexpected(handle.error());
    }
    auto native = std::make_unique<Native>();
    native->final_path = joined(native_->final_path, name);
    native->handle = std::move(*handle);
    return HeldFolder(std::move(native), path_ / name);
}

std::expected<HeldFile, OsError> HeldFolder::open_file(const std::filesystem::path& name) const {
    // Read sharing only: nobody writes, renames or deletes it between the
    // digest and the deletion.
    auto handle = open_below(native_->final_path, name, GENERIC_READ | DELETE, FILE_SHARE_READ, false);
    if (!handle) {
        return std::unexpected(handle.error());
    }
    auto native = std::make_unique<HeldFile::Native>();
    native->handle = std::move(*handle);
    return HeldFile(std::move(native), path_ / name);
}

std::expected<void, OsError> HeldFolder::remove_empty_folder(const std::filesystem::path& name) const {
    auto handle = open_below(native_->final_path, name, DELETE | FILE_READ_ATTRIBUTES, SHARE_ALL, true);
    if (!handle) {
        return std::unexpected(handle.error());
    }
    return delete_through(handle->value);
}

HeldFile::HeldFile(std::unique_ptr<Native> native, std::filesystem::path path)
    : native_(std::move(native)), path_(std::move(path)) {}
HeldFile::HeldFile(HeldFile&& other) noexcept = default;
HeldFile& HeldFile::operator=(HeldFile&& other) noexcept = default;
HeldFile::~HeldFile() = default;

std::expected<std::size_t, OsError> HeldFile::read(std::span<std::byte> buffer) {
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(buffer.size(), std::numeric_limits<DWORD>::max()));
    DWORD got = 0;
    if (!ReadFile(native_->handle.value, buffer.data(), chunk, &got, nullptr)) {
        return std::unexpected(last_os_error());
    }
    return static_cast<std::size_t>(got);
}

std::expected<FileIdentity, OsError> HeldFile::identity() const {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(native_->handle.value, &info)) {
        return std::unexpected(last_os_error());
    }
    return identity_of(info);
}

std::expected<void, OsError> HeldFile::remove() {
    if (auto deleted = delete_through(native_->handle.value); !deleted) {
        return deleted;
    }
    // The name goes when the last handle closes: this one.
    native_->handle = Handle();
    return {};
}

bool is_link_refusal(const OsError& error) { return error.code == static_cast<int>(LINK_REFUSED); }
bool is_not_found(const OsError& error) {
    return error.code == ERROR_FILE_NOT_FOUND || error.code == ERROR_PATH_NOT_FOUND;
}
bool is_not_empty(const OsError& error) { return error.code == ERROR_DIR_NOT_EMPTY; }

}  // namespace fenwix::platform
