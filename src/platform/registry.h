#pragma once

// The current user's registry hive (HKEY_CURRENT_USER), the only hive the
// installer writes. Results are Win32 status codes so that callers report the
// same numbers on every build.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace fenwix::platform::registry {

// A Win32 status code (LSTATUS): 0 is success.
using Status = std::int32_t;

inline constexpr Status SUCCESS = 0;
inline constexpr Status ERROR_FILE_NOT_FOUND = 2;
inline constexpr Status ERROR_PATH_NOT_FOUND = 3;
inline constexpr Status ERROR_ACCESS_DENIED = 5;
inline constexpr Status ERROR_INVALID_HANDLE = 6;
inline constexpr Status ERROR_OUTOFMEMORY = 14;
inline constexpr Status ERROR_DISK_FULL = 112;
inline constexpr Status ERROR_INVALID_PARAMETER = 87;
inline constexpr Status ERROR_BAD_PATHNAME = 161;
inline constexpr Status ERROR_BADDB = 1009;
inline constexpr Status ERROR_REGISTRY_IO_FAILED = 1016;
inline constexpr Status ERROR_KEY_DELETED = 1018;
inline constexpr Status ERROR_UNSUPPORTED_TYPE = 1630;

// An open key of HKEY_CURRENT_USER with write access, closed when destroyed.
class UserKey {
public:
    using NativeHandle = std::intptr_t;

    UserKey() = default;
    UserKey(UserKey&& other) noexcept : handle_(std::exchange(other.handle_, invalid_handle)) {}
    UserKey& operator=(UserKey&& other) noexcept {
        if (this != &other) {
            close();
            handle_ = std::exchange(other.handle_, invalid_handle);
        }
        return *this;
    }
    UserKey(const UserKey&) = delete;
    UserKey& operator=(const UserKey&) = delete;
    ~UserKey() { close(); }

    bool is_open() const { return handle_ != invalid_handle; }
    // Closing cannot fail in a way anyone could act on, so nothing is reported.
    void close();

    NativeHandle native_handle() const { return handle_; }

private:
    friend std::expected<UserKey, Status> create_user_key(std::u16string_view subkey);

    static constexpr NativeHandle invalid_handle = 0;
    explicit UserKey(NativeHandle handle) : handle_(handle) {}
    NativeHandle handle_ = invalid_handle;
};

// Creates or opens `subkey` (components separated by backslashes) below
// HKEY_CURRENT_USER for writing, creating every missing key on the way.
std::expected<UserKey, Status> create_user_key(std::u16string_view subkey);

// REG_SZ: the text followed by one zero unit; the data's byte count includes it.
// An empty name is the key's default value.
Status set_string_value(const UserKey& key, std::u16string_view name, std::u16string_view text);

// REG_DWORD: the number's four bytes, little-endian.
Status set_dword_value(const UserKey& key, std::u16string_view name, std::uint32_t number);

// Reads the REG_SZ value `name` of `subkey` below HKEY_CURRENT_USER, without
// its terminator. Nothing when the key or the value does not exist; a value of
// another type is ERROR_UNSUPPORTED_TYPE.
std::expected<std::optional<std::u16string>, Status> get_string_value(std::u16string_view subkey,
                                                                      std::u16string_view name);

// Deletes `subkey` with every key below it and all their values.
// ERROR_FILE_NOT_FOUND when there is no such key.
Status delete_key_tree(std::u16string_view subkey);

}  // namespace fenwix::platform::registry
