#include "manifest/local_manifest.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/files.h"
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

}  // namespace fenwix
