#pragma once

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

namespace fenwix::test {

// Runs `work` in a child process that sees `folder` as a read-only bind mount
// and returns the text `work` returned. The mount lives in the child's own
// mount namespace, so nothing else ever sees it. Nothing when this machine does
// not allow the mount (the caller skips). Root ignores permission bits, so this
// is how a test makes a folder truly unwritable.
template <typename Work>
std::optional<std::string> run_with_read_only_folder(const std::filesystem::path& folder, Work work) {
    constexpr int cannot_mount = 77;
    int fds[2];
    if (::pipe(fds) != 0) {
        return std::nullopt;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        return std::nullopt;
    }
    if (child == 0) {
        ::close(fds[0]);
        const char* where = folder.c_str();
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount(where, where, nullptr, MS_BIND, nullptr) != 0 ||
            ::mount(nullptr, where, nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
            ::_exit(cannot_mount);
        }
        const std::string result = work();
        (void)!::write(fds[1], result.data(), result.size());
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string result;
    char buffer[512];
    for (ssize_t got; (got = ::read(fds[0], buffer, sizeof buffer)) > 0;) {
        result.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == cannot_mount) {
        return std::nullopt;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return "the child process failed with status " + std::to_string(status);
    }
    return result;
}

}  // namespace fenwix::test
