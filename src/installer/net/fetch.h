#pragma once

// All network access of the installer: the manifest from the first manifest
// source that yields a usable one, a file from the first download source that
// delivers the whole body, and a file's size without downloading it.
// Every call blocks; call them from worker threads only.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "installer/net/net_client.h"
#include "installer/network.h"
#include "manifest/manifest.h"
#include "manifest/settings.h"

namespace fenwix::net {

inline constexpr std::size_t MANIFEST_MAX_BYTES = 10'485'760;

// The maker's own server first, then the manifest published as a release
// asset. A source whose base is not configured is empty and skipped.
std::vector<std::string> manifest_sources(const Settings& settings);

// What a signed manifest is held against besides its signature: the highest
// release sequence this user installed and the time now. The program passes
// this user's record (installer/release_sequence.h) and the system clock;
// tests pass their own. A build without release keys never asks. With keys
// and no `installed_sequence`, every source is refused: a check that cannot
// be made is not skipped.
struct FreshnessInputs {
    std::function<std::expected<std::optional<std::uint64_t>, std::string>()> installed_sequence;
    std::function<std::chrono::system_clock::time_point()> now = [] { return std::chrono::system_clock::now(); };
};

// A manifest whose entries passed the url rule, or why no source gave one.
std::expected<Manifest, std::string> fetch_manifest(const Settings& settings, const NetOptions& options = {},
                                                    const FreshnessInputs& freshness = {});

// The entry's own url, then its release-asset url; each only when it is a
// known asset, and the second only when it differs from the first.
std::vector<std::string> download_sources(const Settings& settings, const FileEntry& entry);

std::expected<void, std::string> download_file(const Settings& settings,
                                               const std::vector<std::string>& urls,
                                               const std::filesystem::path& destination,
                                               const DownloadProgressCallback& progress,
                                               const NetOptions& options = {},
                                               const DownloadLimits& limits = {});

// HEAD first; when that declares no length, the headers of a GET. Nothing
// when no url tells a size.
std::optional<std::uint64_t> probe_size(const Settings& settings,
                                        const std::vector<std::string>& urls,
                                        const NetOptions& options = {});

// A "content-length" value as the size probe reads it: printable ASCII, the
// part after the last "/", an unsigned decimal below 2^64 with an optional "+".
std::optional<std::uint64_t> parse_content_length(std::string_view value);

}  // namespace fenwix::net
