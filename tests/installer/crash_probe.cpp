// A small program that fails on purpose, so the tests can watch the crash
// handler end a real process. Usage: crash_probe MODE EXECUTABLE_PATH, where
// EXECUTABLE_PATH decides where the log goes, as the installer's own path does.

#include <sys/resource.h>

#include <csignal>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

#include "installer/logfile.h"
#include "installer/startup.h"
#include "platform/log.h"
#include "platform/panic.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        return 2;
    }
    const std::string mode = argv[1];
    fenwix::init_log_file(std::filesystem::path(argv[2]));
    fenwix::log::info("FenwixInstaller", "probe started");

    if (mode == "panic-in-worker") {
        std::thread([] { fenwix::panic("the plan cache lost its lock"); }).join();
    } else if (mode == "throw-text-in-worker") {
        std::thread([] { throw std::runtime_error("a worker gave up"); }).join();
    } else if (mode == "throw-non-text-in-worker") {
        std::thread([] { throw 42; }).join();
    } else if (mode == "fatal-startup") {
        fenwix::fatal_startup_error("no display here");
    } else if (mode == "write-failure") {
        // Writes past a file-size limit fail with EFBIG instead of killing us.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        const rlimit small{100, limit.rlim_max};
        setrlimit(RLIMIT_FSIZE, &small);
        fenwix::log::info("FenwixInstaller", "this record does not fit: {}", std::string(200, 'x'));
        setrlimit(RLIMIT_FSIZE, &limit);
        fenwix::log::error("FenwixInstaller", "the next record is written again");
        fenwix::finish_log_file();
        return 0;
    }
    return 3;
}
