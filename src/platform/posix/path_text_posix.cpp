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

namespace {

std::filesystem::path comparable(const std::filesystem::path& path) {
    std::filesystem::path normal = path.lexically_normal();
    // "/a/b/" and "/a/b" name the same folder.
    if (!normal.has_filename() && normal.has_relative_path()) {
        normal = normal.parent_path();
    }
    return normal;
}

}  // namespace

bool same_path(const std::filesystem::path& a, const std::filesystem::path& b) {
    return comparable(a).native() == comparable(b).native();
}

std::filesystem::path path_from_utf8(std::string_view text) { return std::filesystem::path(std::string(text)); }

}  // namespace fenwix::platform
