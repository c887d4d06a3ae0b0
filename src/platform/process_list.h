#pragma once

#include <filesystem>
#include <optional>
#include <vector>

namespace fenwix::platform {

// A snapshot of every running process's executable path; absent for a process
// whose path the current user may not query.
std::vector<std::optional<std::filesystem::path>> running_executables();

}  // namespace fenwix::platform
