#include "installer/release_sequence.h"

#include <fmt/format.h>

#include "product/installation_layout.h"
#include "manifest/signed_members.h"
#include "platform/registry.h"
#include "platform/text_encoding.h"

namespace fenwix {

std::expected<std::optional<std::uint64_t>, std::string> installed_release_sequence() {
    auto value = platform::registry::get_string_value(platform::utf8_to_utf16(layout::SETUP_KEY),
                                                      platform::utf8_to_utf16(layout::RELEASE_SEQUENCE_VALUE));
    if (!value) {
        return std::unexpected(fmt::format("cannot read the installed release sequence (registry status {})",
                                           value.error()));
    }
    if (!*value) {
        return std::nullopt;
    }
    std::string digits;
    for (const char16_t unit : **value) {
        digits += unit < 0x80 ? static_cast<char>(unit) : '?';
    }
    auto number = parse_sequence(digits);
    if (!number) {
        return std::unexpected(fmt::format("the installed release sequence `{}` is not a number", digits));
    }
    return number;
}

std::expected<void, std::string> record_release_sequence(std::uint64_t sequence) {
    auto installed = installed_release_sequence();
    if (installed && *installed && **installed >= sequence) {
        return {};
    }
    auto key = platform::registry::create_user_key(platform::utf8_to_utf16(layout::SETUP_KEY));
    if (!key) {
        return std::unexpected(fmt::format("registry status {}", key.error()));
    }
    const std::string text = std::to_string(sequence);
    const std::u16string units(text.begin(), text.end());
    if (const auto status =
            platform::registry::set_string_value(*key, platform::utf8_to_utf16(layout::RELEASE_SEQUENCE_VALUE), units);
        status != platform::registry::SUCCESS) {
        return std::unexpected(fmt::format("registry status {}", status));
    }
    return {};
}

}  // namespace fenwix
