#include "manifest/local_manifest.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "manifest/json_reader.h"
#include "platform/files.h"
#include "platform/path_text.h"
#include "platform/process_info.h"

namespace fenwix {
namespace {

std::expected<void, platform::OsError> write_staging_file(const std::filesystem::path& staging,
                                                          std::string_view text) {
    auto file = platform::File::create_truncate(staging);
    if (!file) {
        return std::unexpected(file.error());
    }
    if (auto written = file->write_all(text); !written) {
        return written;
    }
    // The rename must never publish a name whose data is still only in memory.
    if (auto synced = file->sync_to_device(); !synced) {
        return synced;
    }
    file->close();
    return {};
}

}  // namespace

std::string local_manifest_text(const LocalManifest& manifest) {
    nlohmann::ordered_json files = nlohmann::ordered_json::object();
    // std::map already orders its keys byte by byte.
    for (const auto& [path, digest] : manifest.files) {
        files[path] = digest;
    }
    nlohmann::ordered_json document = nlohmann::ordered_json::object();
    document["version"] = manifest.version;
    document["files"] = std::move(files);
    // Texts come from the manifest reader, which accepts only valid UTF-8, so
    // the replacement never changes a byte of a real manifest; it keeps a
    // bad caller from turning into an exception.
    return document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::expected<void, platform::OsError> save_local_manifest(const LocalManifest& manifest,
                                                           const std::filesystem::path& folder) {
    const std::string text = local_manifest_text(manifest);
    const std::filesystem::path final_path = folder / LOCAL_MANIFEST_NAME;
    const std::filesystem::path staging_path =
        folder / fmt::format("{}.{}.tmp", LOCAL_MANIFEST_NAME, platform::current_process_id());

    // Whatever holds the staging name goes first: a link planted there would
    // carry the write to wherever it points. Removing a link removes the link.
    (void)platform::remove_file(staging_path);
    auto saved = write_staging_file(staging_path, text);
    if (saved) {
        saved = platform::rename_replacing(staging_path, final_path);
    }
    if (!saved) {
        (void)platform::remove_file(staging_path);
    }
    return saved;
}

namespace {

bool read_text(json::Reader& reader, std::string& out) {
    if (reader.peek_value() != '"') {
        return reader.fail_invalid_type("a string");
    }
    return reader.read_string(out);
}

bool read_files(json::Reader& reader, std::map<std::string, std::string>& files) {
    if (reader.peek_value() != '{') {
        return reader.fail_invalid_type("a map");
    }
    if (!reader.begin_container()) {
        return false;
    }
    std::string path;
    std::string digest;
    auto next = reader.first_member();
    for (; next == json::Reader::Next::Item; next = reader.next_member()) {
        if (!reader.read_key(path) || !reader.expect_colon() || !read_text(reader, digest)) {
            return false;
        }
        files.insert_or_assign(path, digest);
    }
    if (next == json::Reader::Next::Error) {
        return false;
    }
    reader.end_container();
    return true;
}

}  // namespace

std::expected<LocalManifest, std::string> parse_local_manifest(std::string_view text) {
    json::Reader reader(text);
    LocalManifest manifest;
    bool seen_version = false;
    bool seen_files = false;
    const auto read = [&]() {
        if (!reader.begin_document()) {
            return false;
        }
        if (reader.peek_value() != '{') {
            return reader.fail_invalid_type("struct LocalManifest");
        }
        if (!reader.begin_container()) {
            return false;
        }
        std::string key;
        auto next = reader.first_member();
        for (; next == json::Reader::Next::Item; next = reader.next_member()) {
            if (!reader.read_key(key)) {
                return false;
            }
            bool* seen = key == "version" ? &seen_version : key == "files" ? &seen_files : nullptr;
            if (seen != nullptr && *seen) {
                return reader.fail_shape(fmt::format("duplicate field `{}`", key));
            }
            if (!reader.expect_colon()) {
                return false;
            }
            if (seen == &seen_version) {
                if (!read_text(reader, manifest.version)) {
                    return false;
                }
            } else if (seen == &seen_files) {
                if (!read_files(reader, manifest.files)) {
                    return false;
                }
            } else if (!reader.skip_value()) {
                return false;
            }
            if (seen != nullptr) {
                *seen = true;
            }
        }
        if (next == json::Reader::Next::Error) {
            return false;
        }
        if (!seen_version || !seen_files) {
            return reader.fail_shape(fmt::format("missing field `{}`", seen_version ? "files" : "version"));
        }
        reader.end_container();
        return reader.end_document();
    };
    if (!read()) {
        return std::unexpected(reader.error().text());
    }
    return manifest;
}

std::expected<LocalManifest, std::string> load_local_manifest(const std::filesystem::path& folder) {
    const std::filesystem::path path = folder / LOCAL_MANIFEST_NAME;
    const auto failed = [&](std::string_view why) {
        return std::unexpected(fmt::format("could not read {}: {}", platform::display_text(path), why));
    };
    auto file = platform::File::open_read(path);
    if (!file) {
        return failed(file.error().text());
    }
    std::string text;
    std::byte buffer[16384];
    for (;;) {
        auto got = file->read(buffer);
        if (!got) {
            return failed(got.error().text());
        }
        if (*got == 0) {
            break;
        }
        text.append(reinterpret_cast<const char*>(buffer), *got);
    }
    auto manifest = parse_local_manifest(text);
    if (!manifest) {
        return failed(manifest.error());
    }
    return manifest;
}

}  // namespace fenwix
