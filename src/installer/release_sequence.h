#pragma once

// The highest release sequence this user installed: what keeps a manifest
// source from taking the user back to an older signed release. Kept in the
// registry as installation_layout.h says (layout::RELEASE_SEQUENCE_VALUE).

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

namespace fenwix {

// Nothing before the first signed install. A value that is there but is no
// number is an error, so that the rollback check is never skipped.
std::expected<std::optional<std::uint64_t>, std::string> installed_release_sequence();

// Records `sequence` unless a higher one is already recorded.
std::expected<void, std::string> record_release_sequence(std::uint64_t sequence);

}  // namespace fenwix
