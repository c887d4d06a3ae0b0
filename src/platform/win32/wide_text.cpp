#include "platform/win32/wide_text.h"

#include <windows.h>

#include "platform/text_encoding.h"

namespace fenwix::platform::win32 {
namespace {

constexpr std::wstring_view EXTENDED_PREFIX = L"\\\\?\\";
constexpr std::wstring_view EXTENDED_UNC_PREFIX = L"\\\\?\\UNC\\";
constexpr std::wstring_view DEVICE_PREFIX = L"\\\\.\\";

}  // namespace

std::wstring to_wide(std::u16string_view units) { return std::wstring(units.begin(), units.end()); }

std::wstring to_wide(std::string_view utf8) { return to_wide(utf8_to_utf16(utf8)); }

std::string to_utf8(std::wstring_view wide) { return utf16_to_utf8(std::u16string(wide.begin(), wide.end())); }

std::optional<std::wstring> full_path_name(const std::wstring& path) {
    std::wstring full(path.size() + MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (length == 0) {
            return std::nullopt;
        }
        if (length < full.size()) {
            full.resize(length);
            return full;
        }
        full.resize(length);
    }
}

std::wstring extended_length_path(const std::filesystem::path& path) {
    const std::wstring& given = path.native();
    if (given.starts_with(EXTENDED_PREFIX) || given.starts_with(DEVICE_PREFIX) || given.empty()) {
        return given;
    }
    // GetFullPathNameW is pure string work: it makes the path absolute and
    // does the normalisation that the prefix switches off in the system.
    std::optional<std::wstring> made = full_path_name(given);
    if (!made) {
        return given;
    }
    std::wstring full = std::move(*made);
    if (full.starts_with(DEVICE_PREFIX) || full.starts_with(EXTENDED_PREFIX)) {
        return full;
    }
    if (full.starts_with(L"\\\\")) {
        return std::wstring(EXTENDED_UNC_PREFIX) + full.substr(2);
    }
    return std::wstring(EXTENDED_PREFIX) + full;
}

std::wstring without_extended_prefix(std::wstring path) {
    if (path.starts_with(EXTENDED_UNC_PREFIX)) {
        return L"\\\\" + path.substr(EXTENDED_UNC_PREFIX.size());
    }
    // Only a drive path: other prefixed forms (volume GUIDs) have no plain form.
    if (path.starts_with(EXTENDED_PREFIX) && path.size() >= 6 && path[5] == L':') {
        return path.substr(EXTENDED_PREFIX.size());
    }
    return path;
}

}  // namespace fenwix::platform::win32
