#include "installer/net/wire_url.h"

#include "platform/text_encoding.h"

namespace fenwix::net {
namespace {

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool starts_escape(std::string_view rest) {
    return rest.size() >= 3 && rest[0] == '%' && is_hex_digit(rest[1]) && is_hex_digit(rest[2]);
}

bool needs_encoding(unsigned char c) {
    return c <= 0x20 || c >= 0x7F || std::string_view("\"<>\\^`{|}%").find(static_cast<char>(c)) != std::string_view::npos;
}

// Where the path begins: after "scheme://authority". A url without a scheme
// is all path.
std::size_t path_start(std::string_view url) {
    const auto scheme_end = url.find("://");
    if (scheme_end == std::string_view::npos) {
        return 0;
    }
    const auto authority_end = url.find_first_of("/?#", scheme_end + 3);
    return authority_end == std::string_view::npos ? url.size() : authority_end;
}

}  // namespace

std::string wire_url(std::string_view url) {
    const std::size_t start = path_start(url);
    std::string out(url.substr(0, start));
    out.reserve(url.size());
    for (std::size_t i = start; i < url.size(); ++i) {
        const auto c = static_cast<unsigned char>(url[i]);
        if (!needs_encoding(c) || starts_escape(url.substr(i))) {
            out += static_cast<char>(c);
            continue;
        }
        out += '%';
        out += platform::hex_digit(c >> 4, platform::HexLetters::Upper);
        out += platform::hex_digit(c, platform::HexLetters::Upper);
    }
    return out;
}

}  // namespace fenwix::net
