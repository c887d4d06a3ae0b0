#pragma once

// Removing the running program's own file: the last step of an uninstaller,
// whose file sits in the folder it empties.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

namespace fenwix::platform {

// Removes `program`, the running executable, and then `folder` when nothing
// else is left in it. Where a running program's file cannot be deleted
// (Windows), this only arranges it: the removal happens once this process has
// ended. The error says what could not be done or arranged.
std::expected<void, std::string> remove_own_program(const std::filesystem::path& program,
                                                    const std::filesystem::path& folder);

// The helper that remove_own_program may start is this same program with
// arguments of its own. Called first thing in main(): when this process is
// that helper, it does the helper's work and gives the exit code to end with.
std::optional<int> run_own_program_remover();

}  // namespace fenwix::platform
