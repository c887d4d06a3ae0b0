#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fenwix {

// Why the installer and the uninstaller refuse to run.
inline constexpr std::string_view APP_RUNNING_MESSAGE = "Fenwix is still running. Please close it and try again.";

// True when one of the executables is named Fenwix.exe, compared after full
// Unicode lower-casing of the file name; a process without a known path never
// matches. The folder does not matter.
bool is_app_running(const std::vector<std::optional<std::filesystem::path>>& executables);

// The same over a snapshot of the system's processes taken now, or the reason
// why no list of processes could be taken; the caller decides what that means.
std::expected<bool, std::string> is_app_running_now();

}  // namespace fenwix
