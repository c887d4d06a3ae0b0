#pragma once

// Writing values below HKEY_CURRENT_USER, with the failure texts the installer
// shows. Texts are UTF-8 here and UTF-16 in the registry.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <variant>

#include "platform/registry.h"

namespace fenwix::integration {

// An open key with write access; closed by `close()` or when it goes away.
using RegistryKey = platform::registry::UserKey;

struct RegistryValue {
    std::string name;
    // Text becomes a REG_SZ value, the number a REG_DWORD.
    std::variant<std::string, std::uint32_t> data;
};

// "could not create HKCU\{subkey} (error {code})"
std::expected<RegistryKey, std::string> create_user_key(std::string_view subkey);

// "could not write `{name}` (error {code})"; an empty name is the default value.
std::expected<void, std::string> set_string_value(const RegistryKey& key, std::string_view name,
                                                  std::string_view text);
std::expected<void, std::string> set_dword_value(const RegistryKey& key, std::string_view name,
                                                 std::uint32_t number);

// UTF-16 units of the text with its terminator: what a REG_SZ value holds.
std::size_t reg_sz_units(std::string_view text);

// A REG_SZ's byte count is a 32-bit number: its units, terminator included,
// must stay below 2^31.
constexpr bool reg_sz_fits(std::size_t units_with_terminator) {
    return units_with_terminator < (std::size_t{1} << 31);
}

}  // namespace fenwix::integration
