#include "manifest/local_manifest.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "manifest/json_object.h"
#include "manifest/json_reader.h"
#include "platform/files.h"
#include "platform/path_text.h"
#include "platform/process_info.h"

namespace fenwix {
namespace {

std::expected<void, platform::OsError> write_staging_file(const std::filesystem::path& staging,
                                                          std::string_view text) {
    auto file = platform::File::create_replacing(staging);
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
    const std::filesystem::path final_path = folder / platform::path_from_utf8(layout::LOCAL_MANIFEST_NAME);
    const std::string staging_name =
        fmt::format("{}.{}.tmp", layout::LOCAL_MANIFEST_NAME, platform::current_process_id());
    const std::filesystem::path staging_path = folder / platform::path_from_utf8(staging_name);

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
        if (!reader.read_key(path) || !reader.expect_colon() || !json::read_text(reader, digest)) {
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
    static constexpr json::FieldNames<2> FIELDS{"version", "files"};
    json::Reader reader(text);
    LocalManifest manifest;
    const auto read_field = [&](std::size_t field) {
        return field == 0 ? json::read_text(reader, manifest.version) : read_files(reader, manifest.files);
    };
    const auto read = [&] {
        if (!reader.begin_document()) {
            return false;
        }
        // Only the object form: this program writes the file, and writes it so.
        if (reader.peek_value() != '{') {
            return reader.fail_invalid_type("struct LocalManifest");
        }
        return json::read_required_fields(reader, FIELDS, read_field) && reader.end_document();
    };
    if (!read()) {
        return std::unexpected(reader.error().text());
    }
    return manifest;
}

std::expected<LocalManifest, std::string> load_local_manifest(const std::filesystem::path& folder) {
    const std::filesystem::path path = folder / platform::path_from_utf8(layout::LOCAL_MANIFEST_NAME);
    const auto failed = [&](std::string_view why) {
        return std::unexpected(fmt::format("could not read {}: {}", platform::display_text(path), why));
    };
    const auto text = platform::read_whole_file(path);
    if (!text) {
        return failed(text.error().text());
    }
    auto manifest = parse_local_manifest(*text);
    if (!manifest) {
        return failed(manifest.error());
    }
    return manifest;
}

}  // namespace fenwix
