#pragma once

// Starting the installed program from the finish page.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace fenwix {

inline constexpr std::string_view INSTALLED_EXE_NAME = "Fenwix.exe";

// The installation folder's text joined with INSTALLED_EXE_NAME; a separator
// goes between them unless the folder already ends with one.
std::filesystem::path installed_program_path(std::string_view install_path);

// Asks the shell to start `program` elevated, in its own folder, without
// arguments. Returns once the shell has dealt with the request.
std::expected<void, std::string> launch_elevated(const std::filesystem::path& program);

// The finish page's launch: logs "Launching {}", and "Failed to launch Fenwix: {}"
// at Error when the start fails. The installer closes either way, so nothing
// is returned.
void launch_installed_program(std::string_view install_path);

}  // namespace fenwix
