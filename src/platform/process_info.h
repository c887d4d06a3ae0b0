#pragma once

#include <filesystem>
#include <optional>

namespace fenwix::platform {

// Full path of the running executable; nothing when it cannot be determined.
std::optional<std::filesystem::path> executable_path();

// Identifier of the running process, as the system numbers it.
unsigned long current_process_id();

}  // namespace fenwix::platform
