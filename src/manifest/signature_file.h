#pragma once

// The release signature file, the maker's and the installer's shared format
// (docs/release-signing.md): a header line naming the format and its version,
// then one line per signature. The installer reads it; the release tool and
// the tests write it with the same code, so the two sides cannot drift apart.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fenwix {

// A signature file is a few lines; anything larger is not one.
inline constexpr std::size_t SIGNATURE_MAX_BYTES = 16'384;

// The one algorithm this version reads: ECDSA P-256 over SHA-256.
inline constexpr std::string_view SIGNATURE_ALGORITHM = "ecdsa-p256-sha256";

// The signature file's URL: the manifest source's with
// layout::SIGNATURE_SUFFIX appended.
std::string signature_url(std::string_view manifest_url);

// One line of the algorithm above: whose key (the SHA-256 of its DER
// SubjectPublicKeyInfo) and the signature as r||s, 32 big-endian bytes each.
struct SignatureLine {
    std::array<std::uint8_t, 32> key_id{};
    std::array<std::uint8_t, 64> signature{};
};

// Every line of the algorithm above, in file order; lines of other algorithms
// are skipped. The failure says what is wrong with the file, without a prefix.
std::expected<std::vector<SignatureLine>, std::string> parse_signature_file(std::string_view text);

// A whole file with one signature: by the key `key_id` (64 hex digits) over
// r||s `signature`.
std::string signature_file_text(std::string_view key_id, std::span<const std::uint8_t, 64> signature);

}  // namespace fenwix
