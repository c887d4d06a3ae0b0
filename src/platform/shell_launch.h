#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

namespace fenwix::platform {

// Starts `program` through the system shell with administrator rights where the
// system has them (Windows asks the user), with no arguments, in
// `working_folder` when one is given. Returns once the program has been
// started or has failed to start; the program is not waited for.
//
// The error text says what failed; on Windows it is
// "ShellExecuteW failed (code {})" with the shell's result.
std::expected<void, std::string> shell_launch_elevated(const std::filesystem::path& program,
                                                       const std::optional<std::filesystem::path>& working_folder);

}  // namespace fenwix::platform
