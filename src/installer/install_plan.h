#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "manifest/manifest.h"

namespace fenwix {

// A release as the installation sees it: the validated manifest and every
// file's size as the download sources declared it (0 when unknown), keyed by
// the entry's path exactly as written.
struct InstallPlan {
    std::string version;
    std::string updater_hash;
    std::vector<FileEntry> files;
    std::map<std::string, std::uint64_t> sizes;

    bool operator==(const InstallPlan&) const = default;
};

}  // namespace fenwix
