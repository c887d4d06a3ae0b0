#pragma once

// Whether a manifest source is the maker's: its signature file must hold a
// valid signature over the exact bytes of the manifest by one of the release
// keys built into this program.

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fenwix {

// Whether `signature_file` holds a valid signature of exactly `manifest` by
// one of `keys` (PEM texts). The failure says why, without any prefix.
std::expected<void, std::string> check_release_signature(const std::vector<std::string>& keys,
                                                         std::string_view manifest,
                                                         std::string_view signature_file);

// The name a signature file gives a key: SHA-256 of its DER
// SubjectPublicKeyInfo as 64 lower-case hexadecimal digits; nothing when the
// text is not a usable release key.
std::optional<std::string> release_key_id(std::string_view pem);

}  // namespace fenwix
