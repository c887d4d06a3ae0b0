#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <vector>

#include "platform/os_error.h"

namespace fenwix::platform {

struct Volume {
    // Where the volume is reached: a drive letter ("D:\") or a folder it is
    // mounted on ("D:\Mount\"); "/" or "/mnt/data" on the host.
    std::filesystem::path mount_point;
    // Every free byte of the volume, not what a quota leaves the user.
    std::uint64_t free_bytes = 0;
};

// Every mount point of every mounted volume; a volume mounted in two places is
// listed twice.
std::expected<std::vector<Volume>, OsError> mounted_volumes();

}  // namespace fenwix::platform
