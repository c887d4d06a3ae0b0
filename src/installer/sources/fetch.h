#pragma once

// The source policy: which source is asked in which order, what makes a
// manifest trusted (signature, freshness, entry and url rules), what a
// download may grow to and when it is the disk and not the source that
// failed, and what a size probe believes. Every operation goes through a
// Transport (installer/sources/transport.h) and knows no HTTPS client.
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

#include "installer/network.h"
#include "installer/sources/net_options.h"
#include "installer/sources/transport.h"
#include "manifest/manifest.h"
#include "product/settings.h"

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
std::expected<Manifest, std::string> fetch_manifest(Transport& transport, const Settings& settings,
                                                    const NetOptions& options = {},
                                                    const FreshnessInputs& freshness = {});

// The entry's own url, then its release-asset url; each only when it is a
// known asset, and the second only when it differs from the first.
std::vector<std::string> download_sources(const Settings& settings, const FileEntry& entry);

// The first source that delivers the whole body within `limits` wins. A
// source whose body is shorter than the signed size or whose bytes do not
// have the digest `limits` names is deleted and the next one tried; when the
// last source served such bytes, its file is kept for the caller's
// verification to name the digest it got. A volume without room ends the
// download at once with disk_space_text's words: no source can mend that.
std::expected<void, std::string> download_file(Transport& transport, const std::vector<std::string>& urls,
                                               const std::filesystem::path& destination,
                                               const DownloadProgressCallback& progress,
                                               const NetOptions& options = {},
                                               const DownloadLimits& limits = {});

// "not enough free space on the disk of {folder}: {needed} needed, {free}
// free, of which {reserve} must stay free", the sizes as the window words them.
std::string disk_space_text(const std::filesystem::path& folder, std::uint64_t needed, std::uint64_t free_bytes,
                            std::uint64_t reserve);

// Whether `needed` more bytes and the reserve fit on the volume of `folder`;
// a volume whose free space cannot be measured is taken to have room, and
// the file system's own "disk full" is what stops a download then.
std::expected<void, std::string> check_room(const std::filesystem::path& folder, std::uint64_t needed,
                                            const NetOptions& options = {});

// HEAD first; when that declares no length, the headers of a GET. The last
// url's reason when no url tells a size.
std::expected<std::uint64_t, std::string> probe_size(Transport& transport, const std::vector<std::string>& urls,
                                                     const NetOptions& options = {});

// A "content-length" value as the size probe reads it: printable ASCII, the
// part after the last "/", an unsigned decimal below 2^64 with an optional "+".
std::optional<std::uint64_t> parse_content_length(std::string_view value);

}  // namespace fenwix::net
