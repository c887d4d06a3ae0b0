#include "platform/path_text.h"
#include "platform/text_encoding.h"

namespace fenwix::platform {

// Host paths are bytes; their text is whatever of them is valid UTF-8.
std::string display_text(const std::filesystem::path& path) { return to_valid_utf8(path.native()); }

std::optional<std::string> exact_text(const std::filesystem::path& path) {
    if (!is_valid_utf8(path.native())) {
        return std::nullopt;
    }
    return path.native();
}

std::filesystem::path normalized_folder(const std::filesystem::path& folder) {
    std::filesystem::path normal = folder.lexically_normal();
    // "/a/b/" and "/a/b" name the same folder.
    if (!normal.has_filename() && normal.has_relative_path()) {
        normal = normal.parent_path();
    }
    return normal;
}

bool same_path(const std::filesystem::path& a, const std::filesystem::path& b) {
    return normalized_folder(a).native() == normalized_folder(b).native();
}

std::string path_key(const std::filesystem::path& path) { return normalized_folder(path).native(); }

std::filesystem::path path_from_utf8(std::string_view text) { return std::filesystem::path(std::string(text)); }

}  // namespace fenwix::platform
