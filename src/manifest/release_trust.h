#pragma once

// Signed releases: what a build with release keys asks of a manifest source
// beyond what every build asks. The maker signs the exact bytes of the
// manifest and publishes the signature file beside it (docs/release-signing.md
// describes the file); the manifest itself keeps its format, and the members
// a signed manifest adds ("sequence", "expires", each entry's "size") are
// unknown keys to the manifest reader, read here and only on the signed path.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fenwix {

// A signature file is a few lines; anything larger is not one.
inline constexpr std::size_t SIGNATURE_MAX_BYTES = 16'384;

// The signature file's URL: the manifest source's with ".sig" appended.
std::string signature_url(std::string_view manifest_url);

// Whether `signature_file` holds a valid signature of exactly `manifest` by
// one of `keys` (PEM texts). The failure says why, without any prefix.
std::expected<void, std::string> check_release_signature(const std::vector<std::string>& keys,
                                                         std::string_view manifest,
                                                         std::string_view signature_file);

// The name a signature file gives a key: SHA-256 of its DER
// SubjectPublicKeyInfo as 64 lower-case hexadecimal digits; nothing when the
// text is not a usable release key.
std::optional<std::string> release_key_id(std::string_view pem);

struct SignedMembers {
    std::uint64_t sequence = 0;
    // As written ("2027-01-31T12:00:00Z"), and as a time.
    std::optional<std::string> expires;
    std::chrono::sys_seconds expires_at{};
    // One per file entry, in manifest order: its signed size in bytes.
    std::vector<std::optional<std::uint64_t>> sizes;
};

// Reads the members of a manifest text that parse_manifest already accepted.
// "sequence" is required, a whole number from 0 to 2^64-1; "expires" is
// optional, a UTC time in the form YYYY-MM-DDTHH:MM:SSZ; an entry's "size" is
// optional, a whole number of bytes.
std::expected<SignedMembers, std::string> read_signed_members(std::string_view manifest);

// No rollback below the highest sequence this user installed, and no manifest
// past its expiry.
std::expected<void, std::string> check_freshness(const SignedMembers& members,
                                                 std::optional<std::uint64_t> installed_sequence,
                                                 std::chrono::system_clock::time_point now);

// The highest release sequence this user installed, kept in the registry
// under HKEY_CURRENT_USER\Software\Fenwix\Setup, value "ReleaseSequence"
// (REG_SZ, decimal). Nothing before the first signed install.
std::expected<std::optional<std::uint64_t>, std::string> installed_release_sequence();

// Records `sequence` unless a higher one is already recorded.
std::expected<void, std::string> record_release_sequence(std::uint64_t sequence);

}  // namespace fenwix
