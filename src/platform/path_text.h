#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace fenwix::platform {

// The display form of a path: its text, with anything that is not valid text
// replaced by U+FFFD. Used wherever a path ends up in a message or the window.
std::string display_text(const std::filesystem::path& path);

// The exact text of a path, or nothing when it is not valid text.
std::optional<std::string> exact_text(const std::filesystem::path& path);

// Whether two absolute paths name the same place as the system compares
// names: spelled alike once "." and ".." are resolved and repeated
// separators dropped; on Windows also without regard to letter case, with
// "/" read as a backslash and the \\?\ prefix ignored. Neither needs to exist.
bool same_path(const std::filesystem::path& a, const std::filesystem::path& b);

// A text that is equal for two paths exactly when same_path says they name
// one place, for sets and maps of paths.
std::string path_key(const std::filesystem::path& path);

// A folder in the one form the installer records and joins names to: "." and
// ".." resolved, repeated separators dropped and no separator at the end
// except a root's (C:\ or /). On Windows "/" becomes a backslash and an
// extended-length prefix is kept. A folder typed with a separator at its end,
// doubled or the other way round then names its files component by component.
std::filesystem::path normalized_folder(const std::filesystem::path& folder);

// A path from UTF-8 text, without reinterpretation on any platform.
std::filesystem::path path_from_utf8(std::string_view text);

// Whether a path is the single component "." or "..". Compared in the path's
// own units: a comparison with narrow text ("." as a char string) would
// convert it through the C++ locale on Windows.
inline bool is_dot(const std::filesystem::path& path) {
    return path.native() == std::filesystem::path::string_type(1, '.');
}
inline bool is_dot_dot(const std::filesystem::path& path) {
    return path.native() == std::filesystem::path::string_type(2, '.');
}

}  // namespace fenwix::platform
