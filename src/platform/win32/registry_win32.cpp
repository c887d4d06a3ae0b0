// registry.h names its status codes as <windows.h> does, where they are
// macros: it has to come first.
#include "platform/registry.h"

#include <windows.h>

#include <array>
#include <utility>

#include "platform/win32/wide_text.h"

namespace fenwix::platform::registry {
namespace {

HKEY as_key(UserKey::NativeHandle handle) { return reinterpret_cast<HKEY>(handle); }

// The API takes names up to their first zero unit: a name with one inside
// would silently name another key or value.
bool has_zero_unit(std::u16string_view name) { return name.find(u'\0') != std::u16string_view::npos; }

}  // namespace

void UserKey::close() {
    if (handle_ != invalid_handle) {
        RegCloseKey(as_key(handle_));
        handle_ = invalid_handle;
    }
}

std::expected<UserKey, Status> create_user_key(std::u16string_view subkey) {
    if (has_zero_unit(subkey)) {
        return std::unexpected(ERROR_INVALID_PARAMETER);
    }
    const std::wstring name = win32::to_wide(subkey);
    HKEY key = nullptr;
    const LSTATUS status = RegCreateKeyExW(HKEY_CURRENT_USER, name.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                           KEY_WRITE, nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS) {
        return std::unexpected(static_cast<Status>(status));
    }
    return UserKey(reinterpret_cast<UserKey::NativeHandle>(key));
}

Status set_string_value(const UserKey& key, std::u16string_view name, std::u16string_view text) {
    // The data's byte count, terminator included, is a 32-bit number.
    if (text.size() >= 0x7FFFFFFFu || has_zero_unit(name)) {
        return ERROR_INVALID_PARAMETER;
    }
    const std::wstring value_name = win32::to_wide(name);
    const std::wstring data = win32::to_wide(text);  // c_str() adds the terminator
    const auto bytes = static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t));
    return static_cast<Status>(RegSetValueExW(as_key(key.native_handle()), value_name.c_str(), 0, REG_SZ,
                                              reinterpret_cast<const BYTE*>(data.c_str()), bytes));
}

Status set_dword_value(const UserKey& key, std::u16string_view name, std::uint32_t number) {
    if (has_zero_unit(name)) {
        return ERROR_INVALID_PARAMETER;
    }
    const std::wstring value_name = win32::to_wide(name);
    const std::array<BYTE, 4> bytes = {static_cast<BYTE>(number), static_cast<BYTE>(number >> 8),
                                       static_cast<BYTE>(number >> 16), static_cast<BYTE>(number >> 24)};
    return static_cast<Status>(RegSetValueExW(as_key(key.native_handle()), value_name.c_str(), 0, REG_DWORD,
                                              bytes.data(), static_cast<DWORD>(bytes.size())));
}

std::expected<std::optional<std::u16string>, Status> get_string_value(std::u16string_view subkey,
                                                                      std::u16string_view name) {
    if (has_zero_unit(subkey) || has_zero_unit(name)) {
        return std::unexpected(ERROR_INVALID_PARAMETER);
    }
    const std::wstring key_name = win32::to_wide(subkey);
    const std::wstring value_name = win32::to_wide(name);
    for (;;) {
        DWORD bytes = 0;
        LSTATUS status = RegGetValueW(HKEY_CURRENT_USER, key_name.c_str(), value_name.c_str(), RRF_RT_REG_SZ,
                                      nullptr, nullptr, &bytes);
        if (status == ERROR_FILE_NOT_FOUND) {
            return std::nullopt;
        }
        if (status != ERROR_SUCCESS) {
            return std::unexpected(static_cast<Status>(status));
        }
        std::wstring data(bytes / sizeof(wchar_t) + 1, L'\0');
        status = RegGetValueW(HKEY_CURRENT_USER, key_name.c_str(), value_name.c_str(), RRF_RT_REG_SZ, nullptr,
                              data.data(), &bytes);
        if (status == ERROR_MORE_DATA) {
            continue;  // the value grew between the two calls
        }
        if (status == ERROR_FILE_NOT_FOUND) {
            return std::nullopt;
        }
        if (status != ERROR_SUCCESS) {
            return std::unexpected(static_cast<Status>(status));
        }
        // RegGetValueW counts the terminator it guarantees.
        data.resize(bytes / sizeof(wchar_t));
        while (!data.empty() && data.back() == L'\0') {
            data.pop_back();
        }
        return std::u16string(data.begin(), data.end());
    }
}

Status delete_key_tree(std::u16string_view subkey) {
    if (subkey.empty() || has_zero_unit(subkey)) {
        return ERROR_INVALID_PARAMETER;
    }
    const std::wstring name = win32::to_wide(subkey);
    return static_cast<Status>(RegDeleteTreeW(HKEY_CURRENT_USER, name.c_str()));
}

}  // namespace fenwix::platform::registry
