#include "integration/registry_ops.h"

#include <fmt/format.h>

#include "platform/text_encoding.h"

namespace fenwix::integration {

namespace registry = platform::registry;

std::expected<RegistryKey, std::string> create_user_key(std::string_view subkey) {
    auto key = registry::create_user_key(platform::utf8_to_utf16(subkey));
    if (!key) {
        return std::unexpected(fmt::format("could not create HKCU\\{} (error {})", subkey, key.error()));
    }
    return std::move(*key);
}

namespace {

std::expected<void, std::string> written(registry::Status status, std::string_view name) {
    if (status != registry::SUCCESS) {
        return std::unexpected(fmt::format("could not write `{}` (error {})", name, status));
    }
    return {};
}

}  // namespace

std::expected<void, std::string> set_string_value(const RegistryKey& key, std::string_view name,
                                                  std::string_view text) {
    const auto status =
        registry::set_string_value(key, platform::utf8_to_utf16(name), platform::utf8_to_utf16(text));
    return written(status, name);
}

std::expected<void, std::string> set_dword_value(const RegistryKey& key, std::string_view name,
                                                 std::uint32_t number) {
    return written(registry::set_dword_value(key, platform::utf8_to_utf16(name), number), name);
}

std::size_t reg_sz_units(std::string_view text) { return platform::utf8_to_utf16(text).size() + 1; }

}  // namespace fenwix::integration
