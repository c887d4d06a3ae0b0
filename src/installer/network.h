#pragma once

// What the install pipeline needs from the network, without naming the HTTPS
// client: the pipeline is built and tested against this interface, and the
// libcurl implementation lives in installer/net/.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "manifest/manifest.h"

namespace fenwix {

// The manifest of this run together with the size of every file.
struct InstallPlan {
    std::string version;
    std::string updater_hash;
    std::vector<FileEntry> files;
    // Each entry's path exactly as written, in byte order, to its size in
    // bytes; 0 when no source told the size.
    std::map<std::string, std::uint64_t> sizes;
    // The signed manifest's sequence; nothing when signatures are not checked.
    std::optional<std::uint64_t> sequence{};

    bool operator==(const InstallPlan&) const = default;
};

// Bytes written so far by the current attempt, and the total that the current
// response declared (0 when it declared none). The count starts again at 0
// when a later source takes over.
using DownloadProgressCallback = std::function<void(std::uint64_t written, std::uint64_t total)>;

// What one download may grow to. A body that would pass the bound fails its
// source at once, so a server that never stops sending cannot fill the disk.
struct DownloadLimits {
    // The size a signed manifest gives the file.
    std::optional<std::uint64_t> signed_size{};
    // The size the plan measured for the file, 0 when none was found; it
    // bounds the body when there is no signed size.
    std::uint64_t measured_size = 0;
    // The digest the file must have, as the manifest writes it; empty: not
    // checked by the download. A source whose bytes differ gives way to the
    // next one.
    std::string sha256{};
    // The folder a full disk's text names, the installation's own; empty: the
    // folder the file is written in.
    std::filesystem::path folder{};

    bool operator==(const DownloadLimits&) const = default;
};

class Network {
public:
    virtual ~Network() = default;

    // The cached plan when there is one, otherwise a fresh one.
    virtual std::expected<InstallPlan, std::string> fetch_install_plan() = 0;

    // Tries each url in order until one delivers the whole body into
    // `destination`; a failed attempt leaves no file behind. An attempt whose
    // body would pass `limits` fails at once; one whose bytes are short of
    // the signed size or miss the digest gives way to the next url, and when
    // it was the last url its file stays for the caller's own verification.
    // A volume without room fails the download at once, whatever url is left.
    virtual std::expected<void, std::string> download_file(const std::vector<std::string>& urls,
                                                           const std::filesystem::path& destination,
                                                           const DownloadProgressCallback& progress,
                                                           const DownloadLimits& limits) = 0;

    // The entry's own url, then its release-asset url, each only when it is a
    // known asset.
    virtual std::vector<std::string> download_sources(const FileEntry& entry) = 0;

    // Whether `bytes` more and the downloads' free-space reserve fit on the
    // volume of `folder`; the failure names the folder and the figures.
    virtual std::expected<void, std::string> check_room(const std::filesystem::path& folder, std::uint64_t bytes) = 0;
};

}  // namespace fenwix
