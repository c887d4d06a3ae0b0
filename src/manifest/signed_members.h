#pragma once

// What a signed manifest adds to the manifest's format ("sequence",
// "expires", each entry's "size"), and the freshness rule they serve. The
// manifest reader skips them as unknown keys; they are read here, and only
// once the signature over the text has been checked.

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fenwix {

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

// A sequence as the manifest and the installed record write it: decimal
// digits only, within 64 bits.
std::optional<std::uint64_t> parse_sequence(std::string_view digits);

}  // namespace fenwix
