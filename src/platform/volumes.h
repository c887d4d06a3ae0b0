#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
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

// The volume that holds `folder`: the longest mount point that is a prefix of it,
// component by component (a drive letter in any case); the later one on a tie.
std::optional<Volume> volume_of(const std::filesystem::path& folder, const std::vector<Volume>& volumes);

// The free bytes of the one volume that holds `folder` (which must exist),
// counted as mounted_volumes() counts them; only that volume is asked, not
// every mount, one of which may hang.
std::expected<std::uint64_t, OsError> free_bytes_of(const std::filesystem::path& folder);

}  // namespace fenwix::platform
