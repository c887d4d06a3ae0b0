#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "installer/commit_gate.h"
#include "installer/download_progress.h"
#include "installer/install_reporter.h"
#include "installer/network.h"
#include "installer/uninstall_entry.h"

namespace fenwix {

// The user's choices, read from the window when Install is clicked.
struct InstallRequest {
    std::string install_dir;
    bool desktop_shortcut = true;
    bool start_menu = true;
};

// Success, or the one error text that ended the installation.
using InstallOutcome = std::expected<void, std::string>;

// Everything the pipeline needs from outside itself. The defaults are the real
// services; tests replace single ones to make a step fail on purpose.
struct InstallServices {
    Network* network = nullptr;
    // An error when the processes cannot be listed at all.
    std::function<std::expected<bool, std::string>()> is_app_running;
    std::function<std::expected<void, std::string>(const std::vector<RegistryValue>&)> write_uninstall_entry;
    std::function<std::expected<void, std::string>(const std::filesystem::path&)> register_url_protocol;
    std::function<std::expected<void, std::string>(const std::filesystem::path&)> create_desktop_shortcut;
    std::function<std::expected<void, std::string>(const std::filesystem::path&)> add_start_menu_entry;
    // Keeps the sequence of a signed release once it is in place, so that no
    // source can later take this user back to an older one.
    std::function<std::expected<void, std::string>(std::uint64_t)> record_release_sequence;
    // Where the program's end waits for a commit under way; none in tests
    // that never end the program mid-install.
    CommitGate* commit_gate = nullptr;
    // Time source of the progress throttle.
    std::function<DownloadProgress::Clock::time_point()> now = [] { return DownloadProgress::Clock::now(); };
};

// The real services over `network`.
InstallServices default_install_services(Network& network);

// Runs the whole installation on the calling worker thread, in four stages
// after the check and the fetch: prepare (every name worked out and checked,
// nothing touched), stage (download and verify each file beside its place),
// commit (files into place, the local manifest) and register (release
// sequence, uninstall entry, protocol, shortcuts).
InstallOutcome run_install(const InstallRequest& request, InstallReporter& reporter, const InstallServices& services);

}  // namespace fenwix
