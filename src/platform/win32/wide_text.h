#pragma once

// Text and paths as the Windows API takes them. Only the Windows layer and its
// tests include this.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace fenwix::platform::win32 {

std::wstring to_wide(std::string_view utf8);
std::wstring to_wide(std::u16string_view units);
std::string to_utf8(std::wstring_view wide);

// GetFullPathNameW's answer for `path` (absolute, normalised, no file system
// access), or nothing when it fails.
std::optional<std::wstring> full_path_name(const std::wstring& path);

// The form of `path` that every file operation of this layer hands to the
// system: absolute, with backslashes, "." and ".." resolved, and the "\\?\"
// prefix ("\\?\UNC\" for a share), which lifts the 260-character MAX_PATH
// limit. Device paths ("\\.\...") and paths that already carry the prefix pass
// unchanged. When the path cannot be made absolute it passes as it is.
std::wstring extended_length_path(const std::filesystem::path& path);

// The reverse for paths the system reports: "\\?\C:\x" becomes "C:\x" and
// "\\?\UNC\server\share" becomes "\\server\share", so logs and the window show
// the form users know.
std::wstring without_extended_prefix(std::wstring path);

}  // namespace fenwix::platform::win32
