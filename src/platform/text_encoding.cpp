#include "platform/text_encoding.h"

#include <cstdint>
#include <optional>

namespace fenwix::platform {


Utf8Sequence scan_utf8_sequence(std::string_view s, std::size_t pos) {
    using Fault = Utf8Sequence::Fault;
    // Where char is signed, a byte such as 0xC3 would be negative and pass the ASCII test below
    // without this cast.
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
    const std::uint8_t lead = byte(pos);
    if (lead < 0x80) {
        return {Fault::None, 1};
    }
    // lo and hi narrow only the first continuation byte; later ones may be anything from 80 to BF.
    std::size_t need = 0;
    std::uint8_t lo = 0x80;
    std::uint8_t hi = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 1;
    } else if (lead == 0xE0) {
        // E0 9F BF would be an overlong U+07FF, which fits in two bytes.
        need = 2, lo = 0xA0;
    } else if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF) {
        need = 2;
    } else if (lead == 0xED) {
        // ED A0 80 would be the surrogate U+D800.
        need = 2, hi = 0x9F;
    } else if (lead == 0xF0) {
        need = 3, lo = 0x90;
    } else if (lead >= 0xF1 && lead <= 0xF3) {
        need = 3;
    } else if (lead == 0xF4) {
        // F4 90 80 80 would be U+110000, past the last code point.
        need = 3, hi = 0x8F;
    } else {
        return {Fault::BadLead, 1};
    }
    for (std::size_t i = 1; i <= need; ++i) {
        if (pos + i >= s.size()) {
            return {Fault::Truncated, i};
        }
        const std::uint8_t b = byte(pos + i);
        const std::uint8_t min = (i == 1) ? lo : std::uint8_t{0x80};
        const std::uint8_t max = (i == 1) ? hi : std::uint8_t{0xBF};
        if (b < min || b > max) {
            // The offending byte is not counted, so the caller resumes at it: E2 41 gives length
            // 1, and the 41 survives as "A".
            return {Fault::BadContinuation, i};
        }
    }
    return {Fault::None, need + 1};
}

void append_utf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        // U+20AC becomes E2 82 AC.
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

bool is_valid_utf8(std::string_view bytes) {
    for (std::size_t pos = 0; pos < bytes.size();) {
        const Utf8Sequence sequence = scan_utf8_sequence(bytes, pos);
        if (sequence.fault != Utf8Sequence::Fault::None) {
            return false;
        }
        pos += sequence.length;
    }
    return true;
}

std::string to_valid_utf8(std::string_view bytes) {
    std::string out;
    // Only a first estimate: one bad byte grows to the three bytes of U+FFFD.
    out.reserve(bytes.size());
    for (std::size_t pos = 0; pos < bytes.size();) {
        const Utf8Sequence sequence = scan_utf8_sequence(bytes, pos);
        if (sequence.fault == Utf8Sequence::Fault::None) {
            out.append(bytes.substr(pos, sequence.length));
        } else {
            out.append("\xEF\xBF\xBD");
        }
        pos += sequence.length;
    }
    return out;
}

std::u16string utf8_to_utf16(std::string_view bytes) {
    const std::string text = to_valid_utf8(bytes);
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const auto byte = [&](std::size_t i) { return static_cast<char32_t>(static_cast<std::uint8_t>(text[pos + i])); };
        const std::size_t length = scan_utf8_sequence(text, pos).length;
        char32_t cp = 0;
        switch (length) {
        case 1: cp = byte(0); break;
        case 2: cp = ((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F); break;
        case 3: cp = ((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F); break;
        default:
            cp = ((byte(0) & 0x07) << 18) | ((byte(1) & 0x3F) << 12) | ((byte(2) & 0x3F) << 6) | (byte(3) & 0x3F);
            break;
        }
        if (cp >= 0x10000) {
            // U+1F600 leaves 0xF600, which splits into D83D and DE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        pos += length;
    }
    return out;
}

std::string utf16_to_utf8(std::u16string_view units) {
    std::string out;
    out.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        char32_t cp = units[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            // The low surrogate is used up here, or the loop would read it again as unpaired.
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            // Only the lone unit is replaced: D83D 0041 gives U+FFFD, then "A".
            cp = 0xFFFD;
        }
        append_utf8(out, cp);
    }
    return out;
}

std::string hex_text(std::span<const std::uint8_t> bytes) {
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const std::uint8_t byte : bytes) {
        text += hex_digit(byte >> 4);
        text += hex_digit(byte);
    }
    return text;
}

}  // namespace fenwix::platform
