// Usage: host_registry_export FOLDER
// Writes the cross-check install (support/registry_crosscheck.h) through the
// host layer with FOLDER as the configuration folder, so the host registry
// file ends up in FOLDER/fenwix-host-registry/HKEY_CURRENT_USER.reg.

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "support/registry_crosscheck.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: host_registry_export FOLDER\n");
        return 2;
    }
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(argv[1]) / "fenwix-host-registry", ignored);
    ::setenv("XDG_CONFIG_HOME", argv[1], 1);
    if (auto written = fenwix::test::write_crosscheck_install(); !written) {
        std::fprintf(stderr, "%s\n", written.error().c_str());
        return 1;
    }
    return 0;
}
