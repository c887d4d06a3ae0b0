#include "manifest/entry_rules.h"

#include <algorithm>
#include <set>

#include <fmt/format.h>

#include "platform/path_text.h"
#include "platform/text_case.h"

namespace fenwix {
namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

bool asset_under(std::string_view base, std::string_view url) {
    if (base.empty() || url.size() <= base.size() || !url.starts_with(base)) {
        return false;
    }
    return url.substr(base.size()).find_first_of("/\\?#") == std::string_view::npos;
}

// Windows refuses these in file names; U+007F and everything above is fine.
bool is_forbidden_in_component(char c) {
    return static_cast<unsigned char>(c) < 0x20 || std::string_view("\"*:<>?|").find(c) != std::string_view::npos;
}

std::string show_character(char c) {
    switch (c) {
    case '\t': return "'\\t'";
    case '\n': return "'\\n'";
    case '\r': return "'\\r'";
    default:
        if (static_cast<unsigned char>(c) < 0x20) {
            return fmt::format("'\\u{{{:x}}}'", static_cast<unsigned>(c));
        }
        return fmt::format("'{}'", c);
    }
}

char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Windows maps these names to devices whatever extension follows, and also
// after trailing spaces and dots, which it strips.
bool is_reserved_device_name(std::string_view component) {
    std::string_view stem = component.substr(0, component.find('.'));
    while (!stem.empty() && (stem.back() == ' ' || stem.back() == '.')) {
        stem.remove_suffix(1);
    }
    // Windows also reads the Latin-1 superscripts ¹ ² ³ as the digits of a
    // port number, so COM¹ opens COM1 in any folder just like the table's names.
    if (stem.size() == 5 && stem[3] == '\xC2' && (stem[4] == '\xB9' || stem[4] == '\xB2' || stem[4] == '\xB3')) {
        const std::string port{ascii_upper(stem[0]), ascii_upper(stem[1]), ascii_upper(stem[2])};
        if (port == "COM" || port == "LPT") {
            return true;
        }
    }
    for (const std::string_view name : RESERVED_DEVICE_NAMES) {
        if (name.size() != stem.size()) {
            continue;
        }
        bool same = true;
        for (std::size_t i = 0; i < name.size() && same; ++i) {
            same = ascii_upper(stem[i]) == name[i];
        }
        if (same) {
            return true;
        }
    }
    return false;
}

std::expected<void, std::string> check_component(std::string_view component) {
    if (component == "." || component == "..") {
        return std::unexpected(fmt::format("path component `{}` is not allowed", component));
    }
    if (component.empty()) {
        return std::unexpected(std::string("empty path component"));
    }
    for (const char c : component) {
        if (is_forbidden_in_component(c)) {
            return std::unexpected(
                fmt::format("path component `{}` contains invalid character {}", component, show_character(c)));
        }
    }
    if (component.back() == '.' || component.back() == ' ') {
        return std::unexpected(fmt::format("path component `{}` ends with a space or a dot", component));
    }
    if (is_reserved_device_name(component)) {
        return std::unexpected(fmt::format("path component `{}` is a reserved device name", component));
    }
    return {};
}

// UTF-8 in, UTF-16 code units out: one for each sequence, two for one of four
// bytes. Paths reach here as valid UTF-8 (the manifest reader checks).
std::size_t utf16_units(std::string_view text) {
    std::size_t units = 0;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte & 0xC0) != 0x80) {
            units += byte >= 0xF0 ? 2 : 1;
        }
    }
    return units;
}

}  // namespace

std::expected<void, std::string> check_path_length(std::string_view path) {
    if (const std::size_t units = utf16_units(path); units > MAX_PATH_UNITS) {
        return std::unexpected(fmt::format("path is {} UTF-16 code units long; Windows holds at most {}", units,
                                           MAX_PATH_UNITS));
    }
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = start;
        while (end < path.size() && !is_separator(path[end])) {
            ++end;
        }
        if (const std::size_t units = utf16_units(path.substr(start, end - start)); units > MAX_COMPONENT_UNITS) {
            return std::unexpected(fmt::format(
                "a path component is {} UTF-16 code units long; Windows holds at most {}", units, MAX_COMPONENT_UNITS));
        }
        start = end + 1;
    }
    return {};
}

std::string path_identity_key(std::string_view path) {
    std::string key(path);
    for (char& c : key) {
        if (c == '\\') {
            c = '/';
        }
    }
    return platform::file_name_key(key);
}

bool is_known_asset(const Settings& settings, std::string_view url) {
    return asset_under(settings.primary_base, url) || asset_under(settings.release_base, url);
}

std::string release_asset_url(const Settings& settings, std::string_view path) {
    std::string url = settings.release_base;
    for (const char c : path) {
        if (is_separator(c)) {
            url += "__";
        } else {
            url.push_back(c);
        }
    }
    return url;
}

std::expected<void, std::string> check_entry_url(const Settings& settings, const FileEntry& entry) {
    if (is_known_asset(settings, entry.url)) {
        return {};
    }
    const std::string entry_name = fmt::format("manifest entry `{}`", entry.path);
    return std::unexpected(
        fmt::format("rejected {}: url `{}` is not an asset under a known download base", entry_name, entry.url));
}

std::expected<void, std::string> check_manifest_urls(const Settings& settings, const Manifest& manifest) {
    for (const FileEntry& entry : manifest.files) {
        if (auto checked = check_entry_url(settings, entry); !checked) {
            return checked;
        }
    }
    return {};
}

std::expected<std::filesystem::path, std::string> check_relative_path(std::string_view path) {
    if (path.empty()) {
        return std::unexpected(std::string("empty path"));
    }
    if (path.find('\0') != std::string_view::npos) {
        return std::unexpected(std::string("path contains a NUL byte"));
    }
    if (auto fits = check_path_length(path); !fits) {
        return std::unexpected(std::move(fits.error()));
    }
    std::filesystem::path relative;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = start;
        while (end < path.size() && !is_separator(path[end])) {
            ++end;
        }
        const std::string_view component = path.substr(start, end - start);
        if (auto checked = check_component(component); !checked) {
            return std::unexpected(std::move(checked.error()));
        }
        relative /= platform::path_from_utf8(component);
        if (end == path.size()) {
            return relative;
        }
        start = end + 1;
    }
}

std::expected<void, std::string> check_entries(const Manifest& manifest) {
    // Two names are one entry when the system takes them for one file
    // (path_identity_key), and also when Unicode's full lower-casing makes them
    // alike, which is the rule every release has been made to: on Windows the
    // first set holds NTFS's keys, here the two are the same.
    std::set<std::string> keys;
    std::set<std::string> lower_keys;
    for (const FileEntry& entry : manifest.files) {
        if (auto checked = check_relative_path(entry.path); !checked) {
            return std::unexpected(fmt::format("rejected manifest entry `{}`: {}", entry.path, checked.error()));
        }
        std::string lower = entry.path;
        std::replace(lower.begin(), lower.end(), '\\', '/');
        const bool fresh = keys.insert(path_identity_key(entry.path)).second;
        if (!lower_keys.insert(platform::to_lower_full(lower)).second || !fresh) {
            return std::unexpected(fmt::format("manifest lists `{}` more than once", entry.path));
        }
    }
    return {};
}

std::optional<std::filesystem::path> join_entry_path(const std::filesystem::path& folder,
                                                     std::string_view entry_path) {
    auto relative = check_relative_path(entry_path);
    if (!relative) {
        return std::nullopt;
    }
    return folder / *relative;
}

}  // namespace fenwix
