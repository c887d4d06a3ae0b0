#pragma once

// The rules every manifest entry passes before any file is touched: its url
// must name an asset directly under a known download base, its path must be a
// plain relative Windows path, and no two entries may name the same file.

#include <array>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "manifest/manifest.h"
#include "product/settings.h"

namespace fenwix {

// Compared by length and ASCII letters without regard to case only.
inline constexpr std::array<std::string_view, 22> RESERVED_DEVICE_NAMES = {
    "CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
    "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9",
};

// What a Windows path can hold, in UTF-16 code units: the whole path and each
// component.
inline constexpr std::size_t MAX_PATH_UNITS = 32'767;
inline constexpr std::size_t MAX_COMPONENT_UNITS = 255;

// The refusal of a path whose whole text or one of whose components (split at
// "/" and "\") is longer than Windows can hold.
std::expected<void, std::string> check_path_length(std::string_view path);

// True when the url is one of the bases, byte for byte, followed by a
// non-empty asset name without "/", "\", "?" or "#". A base that is not
// configured (empty) matches nothing.
bool is_known_asset(const Settings& settings, std::string_view url);

// The release base followed by the path with each "/" and "\" as "__".
std::string release_asset_url(const Settings& settings, std::string_view path);

std::expected<void, std::string> check_entry_url(const Settings& settings, const FileEntry& entry);
// The first entry, in manifest order, whose url is refused.
std::expected<void, std::string> check_manifest_urls(const Settings& settings, const Manifest& manifest);

// The path's components joined with the platform's separator, or the reason
// the path is refused.
std::expected<std::filesystem::path, std::string> check_relative_path(std::string_view path);

// What decides that two paths name the same file: "\\" read as "/" and the
// whole text in the system's file-name key (platform::file_name_key): on
// Windows NTFS's upper-casing, so that "fenwıx.exe" and "Fenwix.exe" are one
// file as they are on the disk; here Unicode's full lower-casing.
std::string path_identity_key(std::string_view path);

// The path rules for every entry, then no two entries whose paths differ only
// in letter case or separators (alike under path_identity_key or under Unicode's
// full lower-casing); the first refusal in manifest order wins.
std::expected<void, std::string> check_entries(const Manifest& manifest);

// The only way a manifest path becomes a path on disk: nothing for a path
// that check_relative_path refuses, so no result can lead out of the folder.
std::optional<std::filesystem::path> join_entry_path(const std::filesystem::path& folder,
                                                     std::string_view entry_path);

}  // namespace fenwix
