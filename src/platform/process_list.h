#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <vector>

#include "platform/os_error.h"

namespace fenwix::platform {

struct RunningProcess {
    unsigned long id = 0;
    // The full path of the program file. Absent when the process may not be
    // queried (another user's, a more privileged one) or is already gone.
    std::optional<std::filesystem::path> executable;
};

// Every process of the machine at one moment, the caller's own included.
std::expected<std::vector<RunningProcess>, OsError> running_processes();

}  // namespace fenwix::platform
