// Commits the staged files of a folder and can be killed after any rename, so
// the tests can look at what a crash in the middle of a commit leaves behind.
// Usage: commit_probe FOLDER; every "X.tmp" in FOLDER is staged for "X".
// With FENWIX_KILL_AFTER_RENAMES=N the process kills itself right after the
// N-th rename it makes.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "installer/file_phase.h"

extern "C" int __real_rename(const char* from, const char* to);

extern "C" int __wrap_rename(const char* from, const char* to) {
    static int renames = 0;
    const int result = __real_rename(from, to);
    if (const char* limit = std::getenv("FENWIX_KILL_AFTER_RENAMES"); limit != nullptr && ++renames == std::atoi(limit)) {
        std::raise(SIGKILL);
    }
    return result;
}

int main(int argc, char** argv) {
    if (argc != 2) {
        return 2;
    }
    std::vector<std::filesystem::path> temps;
    for (const auto& entry : std::filesystem::directory_iterator(argv[1])) {
        if (entry.path().extension() == ".tmp") {
            temps.push_back(entry.path());
        }
    }
    std::ranges::sort(temps);
    std::vector<fenwix::StagedFile> staged;
    for (const auto& temp : temps) {
        staged.push_back({temp, temp.parent_path() / temp.stem()});
    }
    fenwix::InstallReporter reporter([](fenwix::ProgressReport report) {
        std::fprintf(stderr, "%s\n", std::get<std::string>(report.payload).c_str());
    });
    if (auto committed = fenwix::commit_staged(staged, reporter); !committed) {
        std::fprintf(stderr, "%s\n", committed.error().c_str());
        return 1;
    }
    return 0;
}
