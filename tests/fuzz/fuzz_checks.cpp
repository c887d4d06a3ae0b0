#include "fuzz_checks.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <set>
#include <vector>

#include "manifest/entry_rules.h"
#include "manifest/manifest_reader.h"
#include "platform/text_case.h"
#include "platform/text_encoding.h"

namespace fenwix::fuzz {
namespace {

using json::ErrorKind;

bool same_error(const json::ReadError& a, const json::ReadError& b) {
    return a.kind == b.kind && a.message == b.message && a.line == b.line && a.column == b.column;
}

nlohmann::json as_object(const Manifest& manifest) {
    nlohmann::json files = nlohmann::json::array();
    for (const FileEntry& entry : manifest.files) {
        files.push_back({{"path", entry.path}, {"sha256", entry.sha256}, {"url", entry.url}});
    }
    return {{"version", manifest.version}, {"updater_hash", manifest.updater_hash}, {"files", files}};
}

nlohmann::json as_array(const Manifest& manifest) {
    nlohmann::json files = nlohmann::json::array();
    for (const FileEntry& entry : manifest.files) {
        files.push_back(nlohmann::json::array({entry.path, entry.sha256, entry.url}));
    }
    return nlohmann::json::array({manifest.version, manifest.updater_hash, files});
}

std::optional<std::string> check_round_trip(const Manifest& manifest) {
    for (const nlohmann::json& document : {as_object(manifest), as_array(manifest)}) {
        // ensure_ascii makes nlohmann write \u escapes and surrogate pairs,
        // which the reader must decode back to the same bytes.
        for (const bool ascii : {false, true}) {
            const std::string text = document.dump(-1, ' ', ascii);
            const auto again = parse_manifest(text);
            if (!again) {
                return fmt::format("re-reading its own manifest failed: {}", again.error());
            }
            if (*again != manifest) {
                return std::string("re-reading its own manifest gave a different one");
            }
        }
    }
    return std::nullopt;
}

bool is_separator(char c) { return c == '/' || c == '\\'; }

std::optional<std::string> check_accepted_path(std::string_view path, const std::filesystem::path& relative) {
    if (relative.empty() || !relative.is_relative() || relative.has_root_path()) {
        return fmt::format("`{}` was accepted as a path that is not relative", path);
    }
    // The components are the path's own pieces, unchanged and in order.
    std::string rejoined;
    for (const auto& component : relative) {
        const std::string text = component.string();
        if (text.empty() || text == "." || text == ".." || text.back() == '.' || text.back() == ' ') {
            return fmt::format("`{}` was accepted with component `{}`", path, text);
        }
        for (const char c : text) {
            if (static_cast<unsigned char>(c) < 0x20 || std::string_view("\"*:<>?|/\\").find(c) != std::string_view::npos) {
                return fmt::format("`{}` was accepted with a forbidden character", path);
            }
        }
        rejoined += rejoined.empty() ? text : "/" + text;
    }
    std::string expected(path);
    for (char& c : expected) {
        c = is_separator(c) ? '/' : c;
    }
    if (rejoined != expected) {
        return fmt::format("`{}` became `{}`", path, rejoined);
    }
    const std::filesystem::path folder = "/install/Fenwix";
    const auto joined = join_entry_path(folder, path);
    if (!joined || *joined != folder / relative) {
        return fmt::format("join_entry_path disagrees with check_relative_path on `{}`", path);
    }
    const auto normal = joined->lexically_normal().lexically_relative(folder);
    if (normal.empty() || *normal.begin() == "..") {
        return fmt::format("`{}` leads out of the folder", path);
    }
    return std::nullopt;
}

}  // namespace

std::optional<bool> nlohmann_syntax_verdict(std::string_view bytes) {
    try {
        const nlohmann::json parsed = nlohmann::json::parse(bytes);
        (void)parsed;
    } catch (const nlohmann::json::parse_error&) {
        return false;
    } catch (const nlohmann::json::out_of_range& error) {
        constexpr int NUMBER_OVERFLOW = 406;
        if (error.id == NUMBER_OVERFLOW) {
            return std::nullopt;
        }
        throw;
    }
    const auto ours = json::check_json_syntax(bytes);
    const bool beyond_bound = !ours && ours.error().kind == ErrorKind::Limit;
    if (bytes.starts_with("\xEF\xBB\xBF") || bytes.find('\0') != std::string_view::npos || beyond_bound) {
        return std::nullopt;
    }
    return true;
}

std::optional<std::string> check_manifest_input(std::string_view bytes) {
    const auto manifest = json::read_manifest(bytes);
    const auto syntax = json::check_json_syntax(bytes);
    if (manifest) {
        if (!syntax) {
            return fmt::format("a manifest was read from text with a syntax error: {}", syntax.error().text());
        }
        if (auto broken = check_round_trip(*manifest)) {
            return broken;
        }
    } else if (manifest.error().kind != ErrorKind::Shape) {
        // Both walk the text in the same order with the same scanner, so
        // they must stop at the same byte for the same reason.
        if (syntax || !same_error(syntax.error(), manifest.error())) {
            return fmt::format("the reader stopped with `{}`, the syntax check with `{}`", manifest.error().text(),
                               syntax ? std::string("success") : syntax.error().text());
        }
    }
    if (bytes.find('\0') != std::string_view::npos && syntax) {
        return std::string("a text with a raw NUL byte passed the syntax check");
    }
    if (const std::optional<bool> verdict = nlohmann_syntax_verdict(bytes)) {
        const bool theirs = *verdict;
        if (theirs != syntax.has_value()) {
            return fmt::format("nlohmann-json {} the text, the reader {}", theirs ? "accepts" : "refuses",
                               syntax ? std::string("accepts it") : "refuses it: " + syntax.error().text());
        }
    }
    return std::nullopt;
}

std::optional<std::string> check_entry_input(std::string_view bytes) {
    Settings settings{"https://a.example/files/app/", "https://b.example/o/r/releases/latest/download/", ""};
    Manifest manifest;
    std::size_t start = 0;
    while (start <= bytes.size()) {
        const std::size_t end = std::min(bytes.find('\n', start), bytes.size());
        manifest.files.push_back(FileEntry{std::string(bytes.substr(start, end - start)), "", ""});
        start = end + 1;
    }

    std::vector<bool> accepted;
    for (const FileEntry& entry : manifest.files) {
        const std::string& path = entry.path;
        const auto relative = check_relative_path(path);
        accepted.push_back(relative.has_value());
        if (relative) {
            if (auto broken = check_accepted_path(path, *relative)) {
                return broken;
            }
        } else if (join_entry_path("/install", path)) {
            return fmt::format("join_entry_path accepted `{}`, refused with: {}", path, relative.error());
        }
        if (!platform::is_valid_utf8(platform::to_lower_full(path))) {
            return fmt::format("lower-casing `{}` gave invalid UTF-8", platform::to_valid_utf8(path));
        }
        const std::string asset = release_asset_url(settings, path);
        const bool plain = !path.empty() && path.find_first_of("?#") == std::string::npos;
        if (is_known_asset(settings, asset) != plain) {
            return fmt::format("release asset url `{}` is {}a known asset", asset, plain ? "not " : "");
        }
    }

    // The first entry that is refused or repeats an earlier key decides.
    std::optional<std::string> expected;
    std::set<std::string> keys;
    for (std::size_t i = 0; i < manifest.files.size() && !expected; ++i) {
        const std::string& path = manifest.files[i].path;
        if (!accepted[i]) {
            expected = fmt::format("rejected manifest entry `{}`: {}", path, check_relative_path(path).error());
            break;
        }
        std::string key = path;
        std::replace(key.begin(), key.end(), '\\', '/');
        const bool fresh = keys.insert(platform::file_name_key(key)).second;
        if (!keys.insert("lower:" + platform::to_lower_full(key)).second || !fresh) {
            expected = fmt::format("manifest lists `{}` more than once", path);
        }
    }
    const auto checked = check_entries(manifest);
    const std::optional<std::string> got = checked ? std::nullopt : std::optional<std::string>(checked.error());
    if (got != expected) {
        return fmt::format("check_entries said `{}`, expected `{}`", got.value_or("success"),
                           expected.value_or("success"));
    }
    return std::nullopt;
}

}  // namespace fenwix::fuzz
