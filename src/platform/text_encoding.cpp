#include "platform/text_encoding.h"

#include <cstdint>
#include <optional>

namespace fenwix::platform {
namespace {

// Length of the well-formed UTF-8 sequence at `pos` (Unicode table 3-7), or
// nothing together with the length of the maximal invalid subpart.
struct Scan {
    bool valid;
    std::size_t length;
};

Scan scan_sequence(std::string_view s, std::size_t pos) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
    const std::uint8_t lead = byte(pos);
    if (lead < 0x80) {
        return {true, 1};
    }
    std::size_t need = 0;
    std::uint8_t lo = 0x80;
    std::uint8_t hi = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 1;
    } else if (lead == 0xE0) {
        need = 2, lo = 0xA0;
    } else if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF) {
        need = 2;
    } else if (lead == 0xED) {
        need = 2, hi = 0x9F;
    } else if (lead == 0xF0) {
        need = 3, lo = 0x90;
    } else if (lead >= 0xF1 && lead <= 0xF3) {
        need = 3;
    } else if (lead == 0xF4) {
        need = 3, hi = 0x8F;
    } else {
        return {false, 1};
    }
    std::size_t i = 1;
    for (; i <= need; ++i) {
        if (pos + i >= s.size()) {
            return {false, i};
        }
        const std::uint8_t b = byte(pos + i);
        const std::uint8_t min = (i == 1) ? lo : std::uint8_t{0x80};
        const std::uint8_t max = (i == 1) ? hi : std::uint8_t{0xBF};
        if (b < min || b > max) {
            return {false, i};
        }
    }
    return {true, need + 1};
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
    for (std::size_t pos = 0; pos < bytes.size();) {
        const Scan scan = scan_sequence(bytes, pos);
        if (!scan.valid) {
            return false;
        }
        pos += scan.length;
    }
    return true;
}

std::string to_valid_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t pos = 0; pos < bytes.size();) {
        const Scan scan = scan_sequence(bytes, pos);
        if (scan.valid) {
            out.append(bytes.substr(pos, scan.length));
        } else {
            out.append("\xEF\xBF\xBD");
        }
        pos += scan.length;
    }
    return out;
}

}  // namespace fenwix::platform
