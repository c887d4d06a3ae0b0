#pragma once

// FenwixUninstaller: removes what the installer put on the machine, using the
// local manifest it left in the installation folder, and nothing else.

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "installer/checked_removal.h"
#include "product/installation_layout.h"

namespace fenwix::uninstaller {

inline constexpr std::string_view MODULE_UNINSTALLER = "FenwixUninstaller";
inline constexpr std::string_view CAPTION = "Fenwix Uninstall";
// In the user's temporary folder: the installation folder goes away.
inline constexpr std::string_view LOG_FILE_NAME = "FenwixUninstaller.log";

enum ExitCode : int {
    EXIT_DONE = 0,
    EXIT_INCOMPLETE = 1,   // something of ours could not be removed, or the list of files was unreadable
    EXIT_APP_RUNNING = 2,  // nothing was removed
    EXIT_CANCELLED = 3,    // the user said No; nothing was removed
    EXIT_OTHER_SETUP_RUNNING = 4,  // Fenwix Setup or another uninstaller runs; nothing was touched
};

struct Options {
    // "/S": no question and no final message; the exit code tells the result.
    bool silent = false;
};

// "/S" in any letter case.
bool is_silent_switch(std::string_view argument);

// "/S" sets `silent`; other arguments are ignored (and logged).
Options parse_arguments(std::span<const std::string_view> arguments);

// What the uninstaller needs from the system beyond files, registry and
// links, so that tests can answer and watch.
struct Services {
    std::function<bool()> is_app_running;
    std::function<bool(std::string_view question)> confirm;
    std::function<void(std::string_view text)> tell_done;
    std::function<void(std::string_view text)> tell_failure;
    std::function<std::expected<void, std::string>(const std::filesystem::path& program,
                                                   const std::filesystem::path& folder)>
        remove_own_program;
    // The log the final message points to, when one is open.
    std::function<std::optional<std::filesystem::path>()> log_path;
    // For tests: called with each listed file once it is opened for removal.
    RemovalHook file_opened;
};

// The running instance check, the system's message boxes and self-removal.
Services default_services();

// The whole uninstall of the installation that `program` (the running
// uninstaller) sits in; returns the exit code.
int run_uninstall(const std::filesystem::path& program, const Options& options, const Services& services);

// Whether a link or a protocol command names this folder's Fenwix.exe.
bool names_installed_program(std::string_view target, const std::filesystem::path& folder);

// The program a command line starts: its first argument, quoted or not.
std::string command_program(std::string_view command);

}  // namespace fenwix::uninstaller
