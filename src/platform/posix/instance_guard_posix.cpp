#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "platform/instance_guard.h"

namespace fenwix::platform {
namespace {

namespace fs = std::filesystem;

std::optional<fs::path> absolute_variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] == '/' ? std::optional<fs::path>(value) : std::nullopt;
}

// The user's runtime folder is what the session gives each user for such
// locks; without one, the user's cache folder.
std::optional<fs::path> lock_folder() {
    if (auto runtime = absolute_variable("XDG_RUNTIME_DIR")) {
        return runtime;
    }
    auto cache = absolute_variable("XDG_CACHE_HOME");
    if (!cache) {
        const auto home = absolute_variable("HOME");
        if (!home) {
            return std::nullopt;
        }
        cache = *home / ".cache";
    }
    std::error_code ec;
    fs::create_directories(*cache, ec);
    return ec ? std::nullopt : cache;
}

std::string lock_name(GuardedProgram program, std::string_view scope) {
    std::string name = program == GuardedProgram::Installer ? "fenwix-setup" : "fenwix-uninstaller";
    if (!scope.empty()) {
        name.append("-").append(scope);
    }
    return name + ".lock";
}

int open_lock(const fs::path& folder, GuardedProgram program, std::string_view scope) {
    return ::open((folder / lock_name(program, scope)).c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
}

// Open-file-description locks: held per open file rather than per process,
// so a second guard in the same process conflicts like one in another, and
// one can be looked at without taking it.
struct flock whole_file(short type) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    return lock;
}

bool someone_holds(const fs::path& folder, GuardedProgram program, std::string_view scope) {
    const int fd = open_lock(folder, program, scope);
    if (fd < 0) {
        return false;
    }
    struct flock lock = whole_file(F_WRLCK);
    const bool held = ::fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
    ::close(fd);
    return held;
}

GuardHolder holder(GuardedProgram program) {
    return program == GuardedProgram::Installer ? GuardHolder::Installer : GuardHolder::Uninstaller;
}

}  // namespace

InstanceGuard& InstanceGuard::operator=(InstanceGuard&& other) noexcept {
    if (this != &other) {
        if (held()) {
            ::close(static_cast<int>(own_));
        }
        own_ = other.own_;
        other.own_ = NONE;
    }
    return *this;
}

InstanceGuard::~InstanceGuard() {
    if (held()) {
        ::close(static_cast<int>(own_));
    }
}

std::expected<InstanceGuard, GuardHolder> take_instance_guard(GuardedProgram program, std::string_view scope) {
    const auto folder = lock_folder();
    if (!folder) {
        return InstanceGuard();
    }
    const int fd = open_lock(*folder, program, scope);
    if (fd < 0) {
        return InstanceGuard();
    }
    InstanceGuard own(fd);
    struct flock lock = whole_file(F_WRLCK);
    if (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
        if (errno == EAGAIN || errno == EACCES) {
            return std::unexpected(holder(program));
        }
        return InstanceGuard();
    }
    const GuardedProgram other =
        program == GuardedProgram::Installer ? GuardedProgram::Uninstaller : GuardedProgram::Installer;
    if (someone_holds(*folder, other, scope)) {
        return std::unexpected(holder(other));
    }
    return own;
}

// The host's stand-in has no window system of its own to ask, and X11 and
// Wayland do not let one program raise another's window: the caller says in
// words that the installer runs.
bool bring_installer_window_to_front() { return false; }

}  // namespace fenwix::platform
