/*
 * Starts real child processes and checks what the process list reports for them, by looking each
 * child up by its id. One child runs a copy of /bin/sleep under a chosen name, the other has
 * exited but is not yet reaped. In both tests the lookup comes before the waitpid that reaps the
 * child, because a reaped child is gone from the list.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/process_info.h"
#include "platform/process_list.h"
#include "support/temp_dir.h"

extern char** environ;

namespace fenwix::platform {
namespace {

namespace fs = std::filesystem;

// Takes a fresh listing on each call, so it can be polled. A failed listing and an id that is not
// listed both give nullopt.
std::optional<RunningProcess> find_process(unsigned long id) {
    auto processes = running_processes();
    if (!processes) {
        return std::nullopt;
    }
    for (const auto& process : *processes) {
        if (process.id == id) {
            return process;
        }
    }
    return std::nullopt;
}

TEST(ProcessList, SeesEachRunningProgramWithItsFullPathAsNamed) {
    test::TempDir dir;
    for (const char* name : {"Fenwix.exe", "FENWIX.EXE", "Fenwix.exe.tmp"}) {
        SCOPED_TRACE(name);
        const fs::path copy = dir / "Some folder" / name;
        fs::create_directories(copy.parent_path());
        fs::copy_file("/bin/sleep", copy, fs::copy_options::overwrite_existing);
        char* argv[] = {const_cast<char*>(copy.c_str()), const_cast<char*>("30"), nullptr};
        pid_t child = -1;
        ASSERT_EQ(::posix_spawn(&child, copy.c_str(), nullptr, nullptr, argv, environ), 0);
        // Until exec has replaced the spawned copy of this process, its
        // program is still ours.
        std::optional<RunningProcess> seen;
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while ((!seen || seen->executable != copy) && std::chrono::steady_clock::now() < give_up) {
            seen = find_process(static_cast<unsigned long>(child));
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        // Checked only after the kill and the wait, since a failing ASSERT leaves the test at once
        // and would leave the child running.
        ASSERT_TRUE(seen.has_value());
        EXPECT_EQ(seen->executable, copy);
    }
    EXPECT_EQ(find_process(current_process_id())->executable, executable_path());
}

TEST(ProcessList, AProcessWithoutAProgramFileHasNoPath) {
    // A child that has ended but was not waited for (a zombie) is still listed
    // and has no executable any more.
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(0);
    }
    ASSERT_GT(child, 0);
    siginfo_t info{};
    // WEXITED blocks until the child has ended, and WNOWAIT leaves it unreaped, so the lookup
    // below still finds the zombie.
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT), 0);
    const auto seen = find_process(static_cast<unsigned long>(child));
    ::waitpid(child, nullptr, 0);
    ASSERT_TRUE(seen.has_value());
    EXPECT_EQ(seen->executable, std::nullopt);
}

}  // namespace
}  // namespace fenwix::platform
