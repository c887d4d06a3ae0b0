// Runs a whole installation and can be killed on entering any call that
// changes a file, so a test can look at what a crash at that moment leaves.
//
// Usage: install_crash_probe RELEASE VERSION FOLDER [CORRUPT]
//   RELEASE  a folder whose files are the release, listed in byte order of
//            their paths; each is served in 64 KiB chunks
//   VERSION  the release's version
//   FOLDER   the install folder; HOME and XDG_* come from the environment
//   CORRUPT  a path of the release whose manifest digest does not match
//
// Every open for writing, write (other than to fds 0-2), fsync, rename and
// unlink of the program is a step. close is not: it changes nothing that a
// killed process would leave differently. Before a step happens the probe
// prints "step<TAB>N<TAB>call<TAB>path[<TAB>detail]" on stdout, then:
//   FENWIX_KILL_AT_STEP=N   raises SIGKILL instead of making step N
//   FENWIX_FAIL_AT_STEP=N   fails step N with EIO instead of making it
//   FENWIX_PUBLISHED_DIR=D  after each rename, copies what it put in place to D/N
//   FENWIX_CLOSE_AT_STEP=N  on entering step N, ends the program as closing the
//                           window does: the main thread closes the commit gate,
//                           waits for it, removes the staging files, prints
//                           "closed" and exits with 0; the step goes ahead once
//                           the gate is closed
// Every progress line is printed as "line<TAB>text". A run that is not killed
// ends with "steps<TAB>count" and "outcome<TAB>ok" (exit 0) or
// "outcome<TAB>error<TAB>text" (exit 1).

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "installer/install_pipeline.h"
#include "platform/process_end.h"
#include "support/file_text.h"
#include "support/folder_network.h"

extern "C" {
int __real_open(const char* path, int flags, ...);
ssize_t __real_write(int fd, const void* data, size_t size);
int __real_fsync(int fd);
int __real_rename(const char* from, const char* to);
int __real_unlink(const char* path);
int __real_close(int fd);
}

namespace {

struct Control {
    long kill_at = 0;
    long fail_at = 0;
    long close_at = 0;
    const char* published_dir = nullptr;
};

long step_number_from(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? 0 : std::strtol(value, nullptr, 10);
}

const Control& control() {
    static const Control c{step_number_from("FENWIX_KILL_AT_STEP"), step_number_from("FENWIX_FAIL_AT_STEP"),
                           step_number_from("FENWIX_CLOSE_AT_STEP"), std::getenv("FENWIX_PUBLISHED_DIR")};
    return c;
}

// The main thread's removals at a close are steps too.
std::atomic<long> steps_made = 0;

// The close: the worker asks for it and goes on once the main thread has
// closed the gate; the main thread ends the run when asked or when it is done.
std::mutex run_mutex;
std::condition_variable run_changed;
bool close_asked = false;
bool gate_closed = false;
bool install_done = false;
// What each descriptor we opened names, so writes and syncs say which file they touch.
std::map<int, std::string>& open_files() {
    static std::map<int, std::string> files;
    return files;
}

std::string file_of(int fd) {
    const auto found = open_files().find(fd);
    return found != open_files().end() ? found->second : "fd " + std::to_string(fd);
}

// Prints the step, then dies, fails or lets it happen. Returns false when the
// step must fail.
bool enter_step(const char* call, const std::string& path, const std::string& detail = {}) {
    const long step = ++steps_made;
    std::printf("step\t%ld\t%s\t%s%s%s\n", step, call, path.c_str(), detail.empty() ? "" : "\t", detail.c_str());
    std::fflush(stdout);
    if (step == control().kill_at) {
        std::raise(SIGKILL);
    }
    if (step == control().fail_at) {
        errno = EIO;
        return false;
    }
    if (step == control().close_at) {
        std::unique_lock lock(run_mutex);
        close_asked = true;
        run_changed.notify_all();
        run_changed.wait(lock, [] { return gate_closed; });
    }
    return true;
}

}  // namespace

extern "C" int __wrap_open(const char* path, int flags, ...) {
    mode_t mode = 0;
    // O_TMPFILE includes the O_DIRECTORY bit, so only all of its bits mean a mode follows.
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
    }
    const bool writes = (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) != 0;
    if (writes && !enter_step("open", path)) {
        return -1;
    }
    const int fd = __real_open(path, flags, mode);
    if (fd >= 0) {
        open_files()[fd] = path;
    }
    return fd;
}

extern "C" ssize_t __wrap_write(int fd, const void* data, size_t size) {
    if (fd > STDERR_FILENO && !enter_step("write", file_of(fd), std::to_string(size) + " bytes")) {
        return -1;
    }
    return __real_write(fd, data, size);
}

extern "C" int __wrap_fsync(int fd) {
    if (!enter_step("fsync", file_of(fd))) {
        return -1;
    }
    return __real_fsync(fd);
}

extern "C" int __wrap_rename(const char* from, const char* to) {
    if (!enter_step("rename", from, to)) {
        return -1;
    }
    const int result = __real_rename(from, to);
    if (result == 0 && control().published_dir != nullptr) {
        std::error_code ignored;
        std::filesystem::copy_file(to, std::filesystem::path(control().published_dir) / std::to_string(steps_made.load()),
                                   std::filesystem::copy_options::overwrite_existing, ignored);
    }
    return result;
}

extern "C" int __wrap_unlink(const char* path) {
    if (!enter_step("unlink", path)) {
        return -1;
    }
    return __real_unlink(path);
}

extern "C" int __wrap_close(int fd) {
    open_files().erase(fd);
    return __real_close(fd);
}

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: install_crash_probe RELEASE VERSION FOLDER [CORRUPT]\n");
        return 2;
    }
    const fs::path release = argv[1];
    const std::string corrupt = argc == 5 ? argv[4] : "";

    std::vector<std::string> paths;
    for (const auto& entry : fs::recursive_directory_iterator(release)) {
        if (entry.is_regular_file()) {
            paths.push_back(fs::relative(entry.path(), release).generic_string());
        }
    }
    std::ranges::sort(paths);

    fenwix::test::FolderNetwork network;
    network.plan->version = argv[2];
    for (const std::string& path : paths) {
        const std::string body = fenwix::test::read_file(release / path);
        fenwix::FileEntry& entry = network.add(path, body);
        if (path == corrupt) {
            entry.sha256 = fenwix::test::FolderNetwork::sha256_of(body + " but not quite");
        }
    }

    fenwix::CommitGate gate;
    fenwix::InstallServices services = fenwix::default_install_services(network);
    services.is_app_running = [] { return false; };
    services.commit_gate = &gate;
    fenwix::InstallReporter reporter([](fenwix::ProgressReport report) {
        if (const auto* line = std::get_if<std::string>(&report.payload)) {
            std::printf("line\t%s\n", line->c_str());
        }
    });
    fenwix::InstallOutcome outcome;
    std::thread worker([&] {
        auto result = fenwix::run_install(fenwix::InstallRequest{argv[3], true, true}, reporter, services);
        std::lock_guard lock(run_mutex);
        outcome = std::move(result);
        install_done = true;
        run_changed.notify_all();
    });
    {
        std::unique_lock lock(run_mutex);
        run_changed.wait(lock, [] { return install_done || close_asked; });
        if (!install_done) {
            lock.unlock();
            gate.close();
            {
                std::lock_guard closed(run_mutex);
                gate_closed = true;
            }
            run_changed.notify_all();
            gate.wait_until_idle();
            gate.remove_staging_files();
            std::printf("closed\n");
            std::fflush(stdout);
            fenwix::platform::exit_immediately(0);
        }
    }
    worker.join();

    std::printf("steps\t%ld\n", steps_made.load());
    if (!outcome) {
        std::printf("outcome\terror\t%s\n", outcome.error().c_str());
        return 1;
    }
    std::printf("outcome\tok\n");
    return 0;
}
