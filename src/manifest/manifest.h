#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fenwix {

// One file of a release: where it goes, its expected digest (64 lower-case
// hex digits, compared byte for byte) and where it is downloaded from.
struct FileEntry {
    std::string path;
    std::string sha256;
    std::string url;
    // The size in bytes that a signed manifest gives the file; never set by
    // parse_manifest. A download that passes it fails at once.
    std::optional<std::uint64_t> signed_size{};

    bool operator==(const FileEntry&) const = default;
};

// One release as the maker publishes it.
struct Manifest {
    std::string version;
    // Carried along with the install plan; nothing here depends on its value.
    std::string updater_hash;
    std::vector<FileEntry> files;
    // The sequence of a signed manifest, recorded once it is installed; never
    // set by parse_manifest.
    std::optional<std::uint64_t> sequence{};

    bool operator==(const Manifest&) const = default;
};

// Reads a whole response body. On failure the text is the reader's message
// followed by " at line {} column {}" (see json_reader.h for the position).
std::expected<Manifest, std::string> parse_manifest(std::string_view text);

}  // namespace fenwix
