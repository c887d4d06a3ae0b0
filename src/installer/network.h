#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "installer/install_plan.h"
#include "manifest/manifest.h"

namespace fenwix {

// Called after every chunk written: bytes of this attempt so far, and the
// total the response declared (0 when it declared none).
using DownloadProgressCallback = std::function<void(std::uint64_t bytes_so_far, std::uint64_t content_length)>;

// The network as the installation uses it; the HTTPS implementation lives in
// its own unit, so the pipeline builds and runs without it.
class Network {
public:
    virtual ~Network() = default;

    // The cached plan, or a fresh one built from the manifest sources.
    virtual std::expected<InstallPlan, std::string> fetch_install_plan() = 0;

    // The entry's ordered download URLs.
    virtual std::vector<std::string> download_sources(const FileEntry& entry) = 0;

    // Downloads into `destination` from the first source that delivers.
    virtual std::expected<void, std::string> download_file(const std::vector<std::string>& urls,
                                                           const std::filesystem::path& destination,
                                                           const DownloadProgressCallback& progress) = 0;
};

}  // namespace fenwix
