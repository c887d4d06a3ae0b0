#pragma once

#include <filesystem>
#include <optional>
#include <vector>

namespace fenwix {

// True when one of the executables is named Fenwix.exe, compared after full
// Unicode lower-casing of the file name; a process without a known path never
// matches. The folder does not matter.
bool is_app_running(const std::vector<std::optional<std::filesystem::path>>& executables);

}  // namespace fenwix
