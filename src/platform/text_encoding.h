#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace fenwix::platform {

bool is_valid_utf8(std::string_view bytes);

// The UTF-8 sequence that starts at `pos` (pos < bytes.size()), checked against
// the well-formed ranges of Unicode's table 3-7: no overlong forms, no
// surrogates, nothing above U+10FFFF.
struct Utf8Sequence {
    enum class Fault { None, BadLead, Truncated, BadContinuation };
    Fault fault = Fault::None;
    // Well-formed: the sequence's length. Otherwise the length of its maximal
    // ill-formed part, which for BadContinuation is also the offset of the
    // offending byte.
    std::size_t length = 0;
};
Utf8Sequence scan_utf8_sequence(std::string_view bytes, std::size_t pos);

// Appends the UTF-8 form of one code point (a scalar value, not a surrogate).
void append_utf8(std::string& out, char32_t code);

// Every ill-formed sequence becomes U+FFFD (one per maximal invalid subpart),
// so the result is always valid UTF-8 and valid text passes unchanged.
std::string to_valid_utf8(std::string_view bytes);

// UTF-16 as Windows stores text. Ill-formed UTF-8 becomes U+FFFD as above.
std::u16string utf8_to_utf16(std::string_view bytes);

// Unpaired surrogates become U+FFFD.
std::string utf16_to_utf8(std::u16string_view units);

// Bytes as lower-case hexadecimal, two digits a byte: digests, key ids and
// signatures are all written this way.
std::string hex_text(std::span<const std::uint8_t> bytes);

// The digit for the low four bits of `value`. Percent-escapes in URLs take the
// upper-case letters that RFC 3986 asks producers for.
enum class HexLetters { Lower, Upper };
constexpr char hex_digit(unsigned value, HexLetters letters = HexLetters::Lower) {
    value &= 0x0F;
    if (value < 10) {
        return static_cast<char>('0' + value);
    }
    return static_cast<char>((letters == HexLetters::Upper ? 'A' : 'a') + (value - 10));
}

}  // namespace fenwix::platform
