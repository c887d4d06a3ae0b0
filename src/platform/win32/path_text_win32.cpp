#include <windows.h>

#include <algorithm>

#include "platform/path_text.h"
#include "platform/text_encoding.h"
#include "platform/win32/wide_text.h"

namespace fenwix::platform {
namespace {

// Windows names are UTF-16 units that need not pair up.
bool has_unpaired_surrogate(std::wstring_view units) {
    for (std::size_t i = 0; i < units.size(); ++i) {
        const wchar_t unit = units[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::string display_text(const std::filesystem::path& path) { return win32::to_utf8(path.native()); }

std::optional<std::string> exact_text(const std::filesystem::path& path) {
    if (has_unpaired_surrogate(path.native())) {
        return std::nullopt;
    }
    return win32::to_utf8(path.native());
}

std::filesystem::path normalized_folder(const std::filesystem::path& folder) {
    std::wstring text = folder.native();
    const std::wstring_view extended = L"\\\\?\\";
    std::wstring prefix;
    if (text.starts_with(extended)) {
        prefix = extended;
        text.erase(0, extended.size());
    }
    std::replace(text.begin(), text.end(), L'/', L'\\');
    // MinGW's lexically_normal folds the two backslashes of a network path
    // into one, which would name a folder on the current drive instead.
    if (prefix.empty() && text.starts_with(L"\\\\")) {
        prefix = L"\\\\";
        text.erase(0, 2);
    }
    std::filesystem::path normal = std::filesystem::path(text).lexically_normal();
    if (!normal.has_filename() && normal.has_relative_path()) {
        normal = normal.parent_path();
    }
    return std::filesystem::path(prefix + normal.native());
}

namespace {

std::wstring comparable(const std::filesystem::path& path) {
    return normalized_folder(std::filesystem::path(win32::without_extended_prefix(path.native()))).native();
}

}  // namespace

// File names compare as NTFS compares them: ordinal, with its own upper-casing
// and no linguistic rules.
bool same_path(const std::filesystem::path& a, const std::filesystem::path& b) {
    const std::wstring left = comparable(a);
    const std::wstring right = comparable(b);
    return CompareStringOrdinal(left.c_str(), static_cast<int>(left.size()), right.c_str(),
                                static_cast<int>(right.size()), TRUE) == CSTR_EQUAL;
}

// NTFS's own upper-case table (no linguistic casing), which is what
// CompareStringOrdinal ignores case with.
std::string path_key(const std::filesystem::path& path) {
    const std::wstring text = comparable(path);
    if (text.empty()) {
        return {};
    }
    const int length = static_cast<int>(text.size());
    std::wstring upper(text.size(), L'\0');
    if (LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, text.c_str(), length, upper.data(), length, nullptr,
                      nullptr, 0) != length) {
        return win32::to_utf8(text);
    }
    return win32::to_utf8(upper);
}

std::filesystem::path path_from_utf8(std::string_view text) { return std::filesystem::path(win32::to_wide(text)); }

}  // namespace fenwix::platform
