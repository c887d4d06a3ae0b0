// Installs a release from a download host through the real pipeline, with the
// real network layer, and prints how long it took and how much memory the
// process held: at rest before the install, and at its peak.
//   bench_install PRIMARY_BASE RELEASE_BASE CA_BUNDLE FOLDER

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "installer/install_pipeline.h"
#include "installer/net/curl_network.h"

namespace {

long resident_kib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s PRIMARY_BASE RELEASE_BASE CA_BUNDLE FOLDER\n", argv[0]);
        return 2;
    }
    fenwix::net::CurlNetwork network(fenwix::Settings{argv[1], argv[2], argv[3]});
    fenwix::InstallServices services = fenwix::default_install_services(network);
    fenwix::InstallReporter reporter([](fenwix::ProgressReport) {});

    const long idle_kib = resident_kib();
    const auto start = std::chrono::steady_clock::now();
    const auto outcome = fenwix::run_install(fenwix::InstallRequest{argv[4], false, false}, reporter, services);
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    if (!outcome) {
        std::fprintf(stderr, "install failed: %s\n", outcome.error().c_str());
        return 1;
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%.3f %ld %ld\n", seconds.count(), idle_kib, usage.ru_maxrss);
    return 0;
}
