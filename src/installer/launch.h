#pragma once

// Starting the installed program from the finish page.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "product/installation_layout.h"
#include "manifest/manifest.h"

namespace fenwix {

inline constexpr std::string_view LAUNCH_CHANGED_MESSAGE = "Fenwix.exe changed after it was installed; it was not started";
inline constexpr std::string_view LAUNCH_UNLISTED_MESSAGE = "Fenwix.exe is not part of the installed release; it was not started";

// layout::PROGRAM_NAME in the installation folder, as typed or as recorded:
// the folder is taken in its normalized form (platform::normalized_folder).
std::filesystem::path installed_program_path(std::string_view install_path);

// The digest the release lists for the program at the top of the folder, if it
// lists one; paths compare as the duplicate rule compares them.
std::optional<std::string> listed_program_digest(const std::vector<FileEntry>& files);

// The files that Windows looks in first when the program loads a library: the
// release's other files at the top of the folder, beside the program. Each
// with the digest the release lists; paths compare as the duplicate rule
// compares them.
std::vector<FileEntry> files_beside_program(const std::vector<FileEntry>& files);

// The finish page's launch, given the files of the installed release as the
// installation verified them: logs "Launching {}", then holds the program and
// every file beside it open (see platform::shell_launch_held), hashes them
// and starts the program only when each digest is the one the release lists.
// A changed, missing or unlisted program, or a changed or missing file beside
// it, means nothing is started and an Error is logged; so does a start that
// fails ("Failed to launch Fenwix: {}"). The installer closes either way, so
// nothing is returned.
void launch_installed_program(std::string_view install_path, const std::vector<FileEntry>& files);

}  // namespace fenwix
