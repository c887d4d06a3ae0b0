// The uninstaller's removal of an installation of FILES entries `dN/f.dll`
// (a folder each) against std::filesystem::remove_all of the same tree, both
// in this process, with the tree freshly written (and so in the page cache)
// before each. Prints one row per size with the ratio of the two.
//   bench_uninstall [FILES...]        (default: 2000 8000 32000)

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "manifest/local_manifest.h"
#include "uninstaller/uninstall.h"

namespace fs = std::filesystem;

namespace {

void make_installation(const fs::path& folder, int files) {
    fenwix::LocalManifest manifest{"1.0.0", {}};
    fs::create_directories(folder);
    std::ofstream(folder / "FenwixUninstaller.exe") << "uninstaller";
    manifest.files["FenwixUninstaller.exe"] = std::string(64, 'a');
    for (int i = 0; i < files; ++i) {
        const std::string name = fmt::format("d{}/f.dll", i);
        fs::create_directory(folder / fmt::format("d{}", i));
        std::ofstream(folder / name) << name;
        manifest.files[name] = std::string(64, 'a');
    }
    if (!fenwix::save_local_manifest(manifest, folder)) {
        std::fprintf(stderr, "could not write the local manifest in %s\n", folder.c_str());
        std::exit(1);
    }
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i) {
        sizes.push_back(std::atoi(argv[i]));
        if (sizes.back() < 1) {
            std::fprintf(stderr, "usage: bench_uninstall [FILES...]\n");
            return 2;
        }
    }
    if (sizes.empty()) {
        sizes = {2000, 8000, 32000};
    }
    const fs::path work = fs::temp_directory_path() / fmt::format("fenwix-uninstall-bench-{}", std::random_device()());
    // The uninstaller's registry and links go to a home of the bench's own.
    fs::create_directories(work / "home");
    setenv("HOME", (work / "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (work / "home/.config").c_str(), 1);
    setenv("XDG_DATA_HOME", (work / "home/.local/share").c_str(), 1);

    fenwix::uninstaller::Services services;
    services.is_app_running = [] { return false; };
    services.confirm = [](std::string_view) { return true; };
    services.tell_done = [](std::string_view) {};
    services.tell_failure = [](std::string_view) {};
    services.remove_own_program = [](const fs::path& program, const fs::path&) -> std::expected<void, std::string> {
        fs::remove(program);
        return {};
    };

    std::printf("%8s %16s %16s %8s\n", "entries", "uninstaller s", "remove_all s", "ratio");
    for (const int files : sizes) {
        const fs::path folder = work / "Fenwix";
        make_installation(folder, files);
        auto start = std::chrono::steady_clock::now();
        const int code = fenwix::uninstaller::run_uninstall(folder / "FenwixUninstaller.exe", {.silent = true}, services);
        const double ours = seconds_since(start);
        if (code != fenwix::uninstaller::EXIT_DONE || fs::exists(folder / "d0")) {
            std::fprintf(stderr, "the uninstaller ended with %d and left %s\n", code, folder.c_str());
            return 1;
        }
        fs::remove_all(folder);

        make_installation(folder, files);
        start = std::chrono::steady_clock::now();
        fs::remove_all(folder);
        const double reference = seconds_since(start);
        std::printf("%8d %16.3f %16.3f %8.2f\n", files, ours, reference, ours / reference);
        std::fflush(stdout);
    }
    fs::remove_all(work);
    return 0;
}
