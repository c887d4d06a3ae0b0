#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/files.h"

namespace fenwix::platform {

File::File(File&& other) noexcept : handle_(std::exchange(other.handle_, invalid_handle)) {}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        close();
        handle_ = std::exchange(other.handle_, invalid_handle);
    }
    return *this;
}

File::~File() { close(); }

void File::close() {
    if (handle_ != invalid_handle) {
        ::close(static_cast<int>(handle_));
        handle_ = invalid_handle;
    }
}

std::expected<File, OsError> File::create_truncate(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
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

std::expected<void, OsError> create_directories(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    if (ec) {
        return std::unexpected(os_error_from_code(ec.value()));
    }
    return {};
}

bool exists(const std::filesystem::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

}  // namespace fenwix::platform
