#pragma once

// Starting the installed program from the finish page.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "manifest/installation_layout.h"
#include "manifest/manifest.h"

namespace fenwix {

inline constexpr std::string_view LAUNCH_CHANGED_MESSAGE = "Fenwix.exe changed after it was installed; it was not started";
inline constexpr std::string_view LAUNCH_UNLISTED_MESSAGE = "Fenwix.exe is not part of the installed release; it was not started";

// layout::PROGRAM_NAME in the installation folder, as typed or as recorded:
// the folder is taken in its normalized form (platform::normalized_folder).
std::filesystem::path installed_program_path(std::string_view install_path);

// Asks the shell to start `program` elevated, in its own folder, without
// arguments. Returns once the shell has dealt with the request.
std::expected<void, std::string> launch_elevated(const std::filesystem::path& program);

// The digest the release lists for the program at the top of the folder, if it
// lists one; paths compare as the duplicate rule compares them.
std::optional<std::string> listed_program_digest(const std::vector<FileEntry>& files);

// The finish page's launch: logs "Launching {}", then holds the program open
// (see platform::shell_launch_held), hashes it and starts it only when the
// digest is `expected_sha256`, the one the installed release lists. A changed
// or unlisted program is not started and is logged at Error; so is a start
// that fails ("Failed to launch Fenwix: {}"). The installer closes either way,
// so nothing is returned.
void launch_installed_program(std::string_view install_path, const std::optional<std::string>& expected_sha256);

}  // namespace fenwix
