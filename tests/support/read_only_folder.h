#pragma once

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

namespace fenwix::test {

// Runs `work` in a child process with a mount namespace of its own, so the
// mounts it makes (a read-only bind, a tiny file system that fills up) are
// seen by nobody else and vanish with it. `work` returns a text for the
// caller to check; it returns nothing when one of its own mounts is refused.
// Nothing when this machine does not allow mount namespaces (the caller skips).
template <typename Work>
std::optional<std::string> run_in_own_mounts(Work work) {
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
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            ::_exit(cannot_mount);
        }
        const std::optional<std::string> result = work();
        if (!result) {
            ::_exit(cannot_mount);
        }
        (void)!::write(fds[1], result->data(), result->size());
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

// Runs `work` in a child process that sees `folder` as a read-only bind mount
// and returns the text `work` returned. Root ignores permission bits, so this
// is how a test makes a folder truly unwritable.
template <typename Work>
std::optional<std::string> run_with_read_only_folder(const std::filesystem::path& folder, Work work) {
    return run_in_own_mounts([&]() -> std::optional<std::string> {
        const char* where = folder.c_str();
        if (::mount(where, where, nullptr, MS_BIND, nullptr) != 0 ||
            ::mount(nullptr, where, nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
            return std::nullopt;
        }
        return work();
    });
}

}  // namespace fenwix::test
