// What the finish page's check costs before it starts the program: the
// program alone (a release that lists nothing beside it) against the program
// with FILES listed files of MIB MiB in all beside it, each hashed as the
// launch hashes them. Best of ROUNDS for each, files in the page cache.
//   bench_launch_check [FILES] [MIB] [ROUNDS]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "installer/launch.h"
#include "manifest/file_digest.h"

namespace fs = std::filesystem;

namespace {

double best_seconds(const fs::path& folder, const std::vector<fenwix::FileEntry>& files, int rounds) {
    double best = 1e9;
    for (int round = 0; round < rounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        fenwix::launch_installed_program(folder.string(), files);
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        best = std::min(best, elapsed.count());
    }
    return best;
}

std::size_t started_count(const fs::path& log) {
    std::ifstream in(log);
    return static_cast<std::size_t>(std::count(std::istreambuf_iterator<char>(in), {}, '\n'));
}

}  // namespace

int main(int argc, char** argv) {
    const int file_count = argc > 1 ? std::atoi(argv[1]) : 200;
    const long mib = argc > 2 ? std::atol(argv[2]) : 1024;
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 3;
    if (file_count < 1 || mib < 1 || rounds < 1) {
        std::fprintf(stderr, "usage: bench_launch_check [FILES] [MIB] [ROUNDS]\n");
        return 2;
    }
    const fs::path folder = fs::temp_directory_path() / ("fenwix-launch-bench-" + std::to_string(std::random_device()()));
    fs::create_directories(folder);
    const fs::path started = folder / "started.txt";
    {
        std::ofstream program(folder / "Fenwix.exe");
        program << "#!/bin/sh\necho started >> '" << started.string() << "'\n";
    }
    std::vector<fenwix::FileEntry> alone{{"Fenwix.exe", fenwix::sha256_file(folder / "Fenwix.exe").value(), "u"}};
    std::vector<fenwix::FileEntry> with_files = alone;
    std::mt19937_64 random(1);
    std::vector<char> chunk(1 << 20);
    const long long bytes_per_file = mib * (1LL << 20) / file_count;
    for (int i = 0; i < file_count; ++i) {
        const std::string name = "lib" + std::to_string(i) + ".dll";
        std::ofstream out(folder / name, std::ios::binary);
        for (long long left = bytes_per_file; left > 0; left -= static_cast<long long>(chunk.size())) {
            for (auto& byte : chunk) {
                byte = static_cast<char>(random());
            }
            out.write(chunk.data(), static_cast<std::streamsize>(std::min<long long>(left, chunk.size())));
        }
        out.close();
        with_files.push_back({name, fenwix::sha256_file(folder / name).value(), "u"});
    }

    const double program_only = best_seconds(folder, alone, rounds);
    const double checked = best_seconds(folder, with_files, rounds);
    // Every launch must have started the program, or a refusal was timed.
    const std::size_t expected = static_cast<std::size_t>(2 * rounds);
    for (int i = 0; i < 500 && started_count(started) < expected; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const std::size_t launches = started_count(started);
    fs::remove_all(folder);
    if (launches != expected) {
        std::fprintf(stderr, "only %zu of %zu launches started the program\n", launches, expected);
        return 1;
    }
    std::printf("program alone: %.3f s; with %d files (%ld MiB) beside it: %.3f s; added %.3f s (%.0f MiB/s)\n",
                program_only, file_count, mib, checked, checked - program_only,
                static_cast<double>(mib) / std::max(checked - program_only, 1e-9));
    return 0;
}
