#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/files.h"

namespace fenwix::platform {

void File::close() {
    if (handle_ != invalid_handle) {
        ::close(static_cast<int>(handle_));
        handle_ = invalid_handle;
    }
}

std::expected<File, OsError> File::create_replacing_now(const std::filesystem::path& path) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        return std::unexpected(last_os_error());
    }
    // O_EXCL with O_NOFOLLOW: a name that came back between the two calls
    // fails rather than being written through.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        return std::unexpected(last_os_error());
    }
    return File(fd);
}

std::expected<File, OsError> File::open_read(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::unexpected(last_os_error());
    }
    return File(fd);
}

std::expected<File, OsError> File::open_read_exclusive(const std::filesystem::path& path) {
    // O_NOFOLLOW: a link put where the program was would otherwise be checked
    // and started in its place.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        return std::unexpected(last_os_error());
    }
    return File(fd);
}

std::expected<void, OsError> File::write_all(std::span<const std::byte> data) {
    while (!data.empty()) {
        const ssize_t written = ::write(static_cast<int>(handle_), data.data(), data.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return std::unexpected(last_os_error());
        }
        if (written == 0) {
            return std::unexpected(os_error_from_code(EIO));
        }
        data = data.subspan(static_cast<std::size_t>(written));
    }
    return {};
}

std::expected<void, OsError> File::write_all(std::string_view text) {
    return write_all(std::as_bytes(std::span(text.data(), text.size())));
}

std::expected<std::size_t, OsError> File::read(std::span<std::byte> buffer) {
    for (;;) {
        const ssize_t got = ::read(static_cast<int>(handle_), buffer.data(), buffer.size());
        if (got >= 0) {
            return static_cast<std::size_t>(got);
        }
        if (errno != EINTR) {
            return std::unexpected(last_os_error());
        }
    }
}

std::expected<void, OsError> File::sync_to_device() {
    if (::fsync(static_cast<int>(handle_)) != 0) {
        return std::unexpected(last_os_error());
    }
    return {};
}

std::expected<void, OsError> rename_replacing(const std::filesystem::path& from,
                                              const std::filesystem::path& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) {
        return std::unexpected(last_os_error());
    }
    return {};
}

std::expected<void, OsError> remove_file(const std::filesystem::path& path) {
    if (::unlink(path.c_str()) != 0) {
        return std::unexpected(last_os_error());
    }
    return {};
}

std::expected<void, OsError> create_directory(const std::filesystem::path& path) {
    if (::mkdir(path.c_str(), 0755) == 0) {
        return {};
    }
    const int error = errno;
    struct stat info {};
    if (error == EEXIST && ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        return {};
    }
    return std::unexpected(os_error_from_code(error == EEXIST ? ENOTDIR : error));
}

std::expected<void, OsError> remove_empty_folder(const std::filesystem::path& path) {
    if (::rmdir(path.c_str()) != 0) {
        return std::unexpected(last_os_error());
    }
    return {};
}

std::expected<void, OsError> create_directories(const std::filesystem::path& path) {
    // The part that exists is found from the bottom, then each missing folder
    // is made from the top; a manifest path of thousands of components costs
    // a loop, never a deep stack.
    std::filesystem::path existing = path;
    std::vector<std::filesystem::path> missing;
    struct stat info {};
    while (!existing.empty() && ::stat(existing.c_str(), &info) != 0) {
        missing.push_back(existing);
        if (existing == existing.parent_path()) {
            break;
        }
        existing = existing.parent_path();
    }
    if (!existing.empty() && missing.empty() && !S_ISDIR(info.st_mode)) {
        return std::unexpected(os_error_from_code(ENOTDIR));
    }
    for (auto folder = missing.rbegin(); folder != missing.rend(); ++folder) {
        if (::mkdir(folder->c_str(), 0755) != 0 && errno != EEXIST) {
            return std::unexpected(last_os_error());
        }
    }
    if (!missing.empty() && (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))) {
        return std::unexpected(os_error_from_code(ENOTDIR));
    }
    return {};
}

std::expected<bool, OsError> is_link(const std::filesystem::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        if (errno == ENOENT) {
            return false;
        }
        return std::unexpected(last_os_error());
    }
    return S_ISLNK(info.st_mode);
}

namespace {

std::expected<void, OsError> open_and_sync(const std::filesystem::path& path, int flags) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | flags);
    if (fd < 0) {
        return std::unexpected(last_os_error());
    }
    const bool synced = ::fsync(fd) == 0;
    const OsError error = synced ? OsError{} : last_os_error();
    ::close(fd);
    if (!synced) {
        return std::unexpected(error);
    }
    return {};
}

}  // namespace

void begin_flush(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        // Linux holds dirty pages back for up to 30 seconds; started now, the
        // write-back runs while the next files download.
        (void)::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
        ::close(fd);
    }
}

std::expected<void, OsError> sync_file(const std::filesystem::path& path) { return open_and_sync(path, 0); }

std::expected<void, OsError> sync_folder(const std::filesystem::path& path) {
    auto synced = open_and_sync(path, O_DIRECTORY);
    // A file system that cannot flush a folder (some network and FUSE file
    // systems) says so with EINVAL; its entries are as safe as it makes them.
    if (!synced && synced.error().code == EINVAL) {
        return {};
    }
    return synced;
}

bool exists(const std::filesystem::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

bool is_folder(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);
}

std::filesystem::path absolute_path(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    return ec ? path : absolute;
}

std::filesystem::path resolved_path(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::path real = std::filesystem::weakly_canonical(path, ec);
    return ec ? path : real;
}

namespace {

constexpr std::uint32_t FILE_ATTRIBUTE_READONLY = 0x1;
constexpr std::uint32_t FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr std::uint32_t FILE_ATTRIBUTE_NORMAL = 0x80;
// Seconds from 1601-01-01 (FILETIME's epoch) to 1970-01-01.
constexpr std::uint64_t FILETIME_UNIX_EPOCH_SECONDS = 11644473600ULL;

std::uint64_t filetime(const struct statx_timestamp& t) {
    if (t.tv_sec < -static_cast<std::int64_t>(FILETIME_UNIX_EPOCH_SECONDS)) {
        return 0;
    }
    const auto seconds = static_cast<std::uint64_t>(t.tv_sec + static_cast<std::int64_t>(FILETIME_UNIX_EPOCH_SECONDS));
    return seconds * 10'000'000ULL + t.tv_nsec / 100;
}

}  // namespace

std::expected<FileMetadata, OsError> file_metadata(const std::filesystem::path& path) {
    struct statx info {};
    if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &info) != 0) {
        return std::unexpected(last_os_error());
    }
    FileMetadata metadata;
    if (S_ISDIR(info.stx_mode)) {
        metadata.attributes |= FILE_ATTRIBUTE_DIRECTORY;
    }
    // Windows has one read-only flag; here it means nobody may write.
    if ((info.stx_mode & 0222) == 0) {
        metadata.attributes |= FILE_ATTRIBUTE_READONLY;
    }
    if (metadata.attributes == 0) {
        metadata.attributes = FILE_ATTRIBUTE_NORMAL;
    }
    metadata.size = info.stx_size;
    // Not every file system records a birth time; the last change stands in.
    metadata.creation_time = filetime((info.stx_mask & STATX_BTIME) ? info.stx_btime : info.stx_mtime);
    metadata.last_access_time = filetime(info.stx_atime);
    metadata.last_write_time = filetime(info.stx_mtime);
    return metadata;
}

}  // namespace fenwix::platform

namespace fenwix::platform {

std::expected<FileIdentity, OsError> file_identity(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return std::unexpected(last_os_error());
    }
    return FileIdentity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

struct HeldFolder::Native {
    int fd = -1;
    ~Native() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

struct HeldFile::Native {
    int fd = -1;
    // The folder it was opened from, kept open so that the name removed is
    // the one in that folder, wherever the folder's own name now leads.
    int parent = -1;
    std::string name;
    ~Native() {
        if (fd >= 0) {
            ::close(fd);
        }
        if (parent >= 0) {
            ::close(parent);
        }
    }
};

namespace {

// One component, never "." or "..": a name that could climb would defeat
// the point of walking one checked folder at a time.
bool is_one_component(const std::filesystem::path& name) {
    const std::string& text = name.native();
    return !text.empty() && text != "." && text != ".." && text.find('/') == std::string::npos;
}

// The error for a name that could not be opened without following it: a link
// is ELOOP whatever the flags made the kernel report first.
OsError refusal_or(int parent, const std::filesystem::path& name, int error) {
    struct stat info {};
    if (::fstatat(parent, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode)) {
        return os_error_from_code(ELOOP);
    }
    return os_error_from_code(error);
}

}  // namespace

HeldFolder::HeldFolder(std::unique_ptr<Native> native, std::filesystem::path path)
    : native_(std::move(native)), path_(std::move(path)) {}
HeldFolder::HeldFolder(HeldFolder&& other) noexcept = default;
HeldFolder& HeldFolder::operator=(HeldFolder&& other) noexcept = default;
HeldFolder::~HeldFolder() = default;

std::expected<HeldFolder, OsError> HeldFolder::open(const std::filesystem::path& folder) {
    auto native = std::make_unique<Native>();
    native->fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (native->fd < 0) {
        return std::unexpected(last_os_error());
    }
    return HeldFolder(std::move(native), folder);
}

std::expected<HeldFolder, OsError> HeldFolder::open_folder(const std::filesystem::path& name) const {
    if (!is_one_component(name)) {
        return std::unexpected(os_error_from_code(EINVAL));
    }
    auto native = std::make_unique<Native>();
    native->fd = ::openat(native_->fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (native->fd < 0) {
        return std::unexpected(refusal_or(native_->fd, name, errno));
    }
    return HeldFolder(std::move(native), path_ / name);
}

std::expected<HeldFile, OsError> HeldFolder::open_file(const std::filesystem::path& name) const {
    if (!is_one_component(name)) {
        return std::unexpected(os_error_from_code(EINVAL));
    }
    auto native = std::make_unique<HeldFile::Native>();
    // O_NONBLOCK: a FIFO planted under the name must not hold the open up.
    native->fd = ::openat(native_->fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (native->fd < 0) {
        return std::unexpected(refusal_or(native_->fd, name, errno));
    }
    struct stat info {};
    if (::fstat(native->fd, &info) != 0) {
        return std::unexpected(last_os_error());
    }
    if (!S_ISREG(info.st_mode)) {
        return std::unexpected(os_error_from_code(S_ISDIR(info.st_mode) ? EISDIR : EINVAL));
    }
    native->parent = ::fcntl(native_->fd, F_DUPFD_CLOEXEC, 0);
    if (native->parent < 0) {
        return std::unexpected(last_os_error());
    }
    native->name = name.native();
    return HeldFile(std::move(native), path_ / name);
}

std::expected<void, OsError> HeldFolder::remove_empty_folder(const std::filesystem::path& name) const {
    if (!is_one_component(name)) {
        return std::unexpected(os_error_from_code(EINVAL));
    }
    struct stat info {};
    if (::fstatat(native_->fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        return std::unexpected(last_os_error());
    }
    if (S_ISLNK(info.st_mode)) {
        return std::unexpected(os_error_from_code(ELOOP));
    }
    // AT_REMOVEDIR never follows a link: one put there since the look fails.
    if (::unlinkat(native_->fd, name.c_str(), AT_REMOVEDIR) != 0) {
        return std::unexpected(last_os_error());
    }
    return {};
}

HeldFile::HeldFile(std::unique_ptr<Native> native, std::filesystem::path path)
    : native_(std::move(native)), path_(std::move(path)) {}
HeldFile::HeldFile(HeldFile&& other) noexcept = default;
HeldFile& HeldFile::operator=(HeldFile&& other) noexcept = default;
HeldFile::~HeldFile() = default;

std::expected<std::size_t, OsError> HeldFile::read(std::span<std::byte> buffer) {
    for (;;) {
        const ssize_t got = ::read(native_->fd, buffer.data(), buffer.size());
        if (got >= 0) {
            return static_cast<std::size_t>(got);
        }
        if (errno != EINTR) {
            return std::unexpected(last_os_error());
        }
    }
}

std::expected<FileIdentity, OsError> HeldFile::identity() const {
    struct stat info {};
    if (::fstat(native_->fd, &info) != 0) {
        return std::unexpected(last_os_error());
    }
    return FileIdentity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

std::expected<void, OsError> HeldFile::remove() {
    // A file put under the name since it was opened is someone else's: it
    // stays, and so does the one that was read.
    struct stat opened {};
    struct stat named {};
    if (::fstat(native_->fd, &opened) != 0) {
        return std::unexpected(last_os_error());
    }
    if (::fstatat(native_->parent, native_->name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0) {
        return std::unexpected(last_os_error());
    }
    if (opened.st_dev != named.st_dev || opened.st_ino != named.st_ino) {
        return std::unexpected(os_error_from_code(ESTALE));
    }
    if (::unlinkat(native_->parent, native_->name.c_str(), 0) != 0) {
        return std::unexpected(last_os_error());
    }
    return {};
}

bool is_link_refusal(const OsError& error) { return error.code == ELOOP; }
bool is_not_found(const OsError& error) { return error.code == ENOENT; }
bool is_not_empty(const OsError& error) { return error.code == ENOTEMPTY || error.code == EEXIST; }

}  // namespace fenwix::platform
