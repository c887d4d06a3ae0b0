// Time from process start to the first frame on screen, for the wizard and for
// a minimal QML window of the same size, run in turns in the same session so
// all see the same machine. Prints the medians and the wizard's ratio to the
// minimal window as Qt draws it by default (the goal), and for reference to a
// minimal window that uses the raster renderer like the wizard.
//
//   startup_bench [ROUNDS]      (default 15 timed rounds after 2 warm-up rounds)

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// The clock the probes report their first frame with (first_frame.h).
long long wall_clock_ns() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
}

struct Sample {
    double wall_ms = -1;  // spawn to first frame
    double cpu_ms = -1;   // the probe's user and system time, which other load on the machine disturbs less
};

double cpu_ms(const rusage& usage) {
    const auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// Starts `program` and reads the first-frame time it prints; a negative wall
// time means it failed.
Sample time_to_first_frame(const std::string& program, const char* argument = nullptr) {
    int out[2];
    if (pipe(out) != 0) {
        return {};
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(argument), nullptr};
    pid_t pid = 0;
    const long long started = wall_clock_ns();
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string text;
    char buffer[64];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(n));
    }
    close(out[0]);
    int status = 0;
    rusage usage{};
    if (spawned != 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
        text.empty()) {
        return {};
    }
    return {static_cast<double>(std::stoll(text) - started) / 1e6, cpu_ms(usage)};
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    const std::filesystem::path here = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    const std::string wizard = (here / "startup_probe_wizard").string();
    const std::string minimal = (here / "startup_probe_minimal").string();

    std::vector<Sample> wizard_runs;
    std::vector<Sample> minimal_runs;
    std::vector<Sample> raster_runs;
    // Each round runs the three in the next of their six orders, so none
    // always runs first or always follows the same other.
    std::array<int, 3> order{0, 1, 2};
    for (int round = -2; round < rounds; ++round) {
        Sample w;
        Sample m;
        Sample r;
        for (const int probe : order) {
            if (probe == 0) {
                w = time_to_first_frame(wizard);
            } else if (probe == 1) {
                m = time_to_first_frame(minimal);
            } else {
                r = time_to_first_frame(minimal, "raster");
            }
        }
        std::ranges::next_permutation(order);
        if (w.wall_ms < 0 || m.wall_ms < 0 || r.wall_ms < 0) {
            std::fprintf(stderr, "a probe did not draw a frame (is there a display?)\n");
            return 1;
        }
        if (round >= 0) {
            wizard_runs.push_back(w);
            minimal_runs.push_back(m);
            raster_runs.push_back(r);
        }
    }
    const auto column = [](const std::vector<Sample>& runs, double Sample::*field) {
        std::vector<double> values;
        for (const Sample& run : runs) {
            values.push_back(run.*field);
        }
        return values;
    };
    const auto row = [&](const char* name, const std::vector<Sample>& runs) {
        const std::vector<double> wall = column(runs, &Sample::wall_ms);
        std::printf("  %-28s %8.1f ms  (min %.1f, max %.1f)   cpu %8.1f ms\n", name, median(wall),
                    *std::min_element(wall.begin(), wall.end()), *std::max_element(wall.begin(), wall.end()),
                    median(column(runs, &Sample::cpu_ms)));
    };
    const auto ratio = [&](const std::vector<Sample>& to, double Sample::*field) {
        return median(column(wizard_runs, field)) / median(column(to, field));
    };
    std::printf("start to first frame, median of %d rounds\n", rounds);
    row("minimal QML window 850x580:", minimal_runs);
    row("minimal window, raster:", raster_runs);
    row("Fenwix wizard window:", wizard_runs);
    std::printf("  ratio wizard / minimal:      %8.2f   (goal: at most 1.50); cpu time %.2f\n",
                ratio(minimal_runs, &Sample::wall_ms), ratio(minimal_runs, &Sample::cpu_ms));
    std::printf("  ratio wizard / raster:       %8.2f   (both raster: what the wizard's own content costs); cpu time %.2f\n",
                ratio(raster_runs, &Sample::wall_ms), ratio(raster_runs, &Sample::cpu_ms));
    return 0;
}
