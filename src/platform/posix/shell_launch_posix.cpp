// There is no elevation on the host: the program runs with the user's rights.
// It is started detached (a double fork with a new session), so it outlives
// the installer and never becomes the installer's zombie. Whether the start
// worked is known before returning: the last child reports a failed chdir or
// exec through a close-on-exec pipe, which a successful exec closes unread.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include <fmt/format.h>

#include "platform/os_error.h"
#include "platform/path_text.h"
#include "platform/shell_launch.h"

extern char** environ;

namespace fenwix::platform {
namespace {

enum class Stage : int { EnterFolder = 1, Execute = 2 };

struct Report {
    int stage;
    int code;
};

// Only async-signal-safe calls from here on: the parent may have threads.
[[noreturn]] void fail_child(int pipe_fd, Stage stage) {
    const Report report{static_cast<int>(stage), errno};
    (void)!::write(pipe_fd, &report, sizeof report);
    ::_exit(127);
}

}  // namespace

std::expected<void, std::string> shell_launch_held(const File& held_file, const std::filesystem::path& program,
                                                   const std::optional<std::filesystem::path>& working_folder) {
    // The program is executed through this descriptor, not by its name.
    const int held = static_cast<int>(held_file.native_handle());
    const std::string program_text = display_text(program);
    // Windows runs any program file the user can read; files the installer
    // downloads carry no execute permission on the host, so the owner's execute
    // bit is added for the one file the user asked to start, where allowed.
    struct stat info {};
    if (::fstat(held, &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & S_IXUSR) == 0 &&
        info.st_uid == ::geteuid()) {
        (void)::fchmod(held, (info.st_mode & 07777) | S_IXUSR);
    }
    // Everything the children need is prepared before forking.
    const std::string program_path = program.native();
    const std::string folder = working_folder ? working_folder->native() : std::string();
    char* const argv[] = {const_cast<char*>(program_path.c_str()), nullptr};

    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        return std::unexpected(fmt::format("could not start {}: {}", program_text, last_os_error().text()));
    }
    const int null_fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);

    const pid_t middle = ::fork();
    if (middle < 0) {
        const OsError error = last_os_error();
        ::close(fds[0]);
        ::close(fds[1]);
        if (null_fd >= 0) {
            ::close(null_fd);
        }
        return std::unexpected(fmt::format("could not start {}: {}", program_text, error.text()));
    }
    if (middle == 0) {
        ::close(fds[0]);
        ::setsid();
        const pid_t child = ::fork();
        if (child != 0) {
            ::_exit(child < 0 ? 126 : 0);
        }
        if (!folder.empty() && ::chdir(folder.c_str()) != 0) {
            fail_child(fds[1], Stage::EnterFolder);
        }
        // The program gets no terminal of ours: on Windows it would have none.
        if (null_fd >= 0) {
            ::dup2(null_fd, STDIN_FILENO);
            ::dup2(null_fd, STDOUT_FILENO);
            ::dup2(null_fd, STDERR_FILENO);
        }
        ::execveat(held, "", argv, environ, AT_EMPTY_PATH);
        // A script's interpreter reads the script through /dev/fd, which
        // needs the descriptor to stay open across the exec.
        if (errno == ENOENT && ::fcntl(held, F_SETFD, 0) == 0) {
            ::execveat(held, "", argv, environ, AT_EMPTY_PATH);
        }
        fail_child(fds[1], Stage::Execute);
    }

    ::close(fds[1]);
    if (null_fd >= 0) {
        ::close(null_fd);
    }
    int middle_status = 0;
    while (::waitpid(middle, &middle_status, 0) < 0 && errno == EINTR) {
    }

    Report report{};
    ssize_t got = 0;
    do {
        got = ::read(fds[0], &report, sizeof report);
    } while (got < 0 && errno == EINTR);
    ::close(fds[0]);

    if (WIFEXITED(middle_status) && WEXITSTATUS(middle_status) == 126) {
        return std::unexpected(fmt::format("could not start {}: could not create a process", program_text));
    }
    if (got == static_cast<ssize_t>(sizeof report)) {
        const std::string cause = os_error_from_code(report.code).text();
        if (report.stage == static_cast<int>(Stage::EnterFolder)) {
            return std::unexpected(
                fmt::format("could not start {} in {}: {}", program_text, display_text(*working_folder), cause));
        }
        return std::unexpected(fmt::format("could not start {}: {}", program_text, cause));
    }
    return {};
}

}  // namespace fenwix::platform
