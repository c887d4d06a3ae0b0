#include "installer/file_phase.h"

#include <algorithm>
#include <set>

#include <fmt/format.h>

#include "manifest/entry_rules.h"
#include "manifest/file_digest.h"
#include "manifest/local_manifest.h"
#include "platform/files.h"
#include "platform/path_text.h"

namespace fenwix {
namespace {

using Path = std::filesystem::path;

void roll_back(const std::vector<Path>& placed, const std::vector<BackupFile>& backups) {
    for (const Path& path : placed) {
        (void)platform::remove_file(path);
    }
    for (const BackupFile& backup : backups) {
        (void)platform::remove_file(backup.final_path);
        (void)platform::rename_replacing(backup.backup_path, backup.final_path);
    }
}

}  // namespace

Path with_suffix(const Path& path, std::string_view suffix) {
    std::string name = platform::display_text(path.filename());
    name.append(suffix);
    return path.parent_path() / platform::path_from_utf8(name);
}

std::expected<void, std::string> check_staging_names(const std::vector<FileEntry>& files) {
    std::set<std::string> keys;
    const std::string local_manifest = duplicate_key(LOCAL_MANIFEST_NAME);
    for (const FileEntry& entry : files) {
        keys.insert(duplicate_key(entry.path));
        if (duplicate_key(entry.path) == local_manifest) {
            return std::unexpected(fmt::format("manifest lists `{}`, which is the name of the local manifest", entry.path));
        }
    }
    const auto named = [&files](const std::string& key) -> const std::string& {
        return std::ranges::find(files, key, [](const FileEntry& other) { return duplicate_key(other.path); })->path;
    };
    for (const FileEntry& entry : files) {
        const std::string inside = duplicate_key(entry.path) + "/";
        if (const auto below = keys.lower_bound(inside); below != keys.end() && below->starts_with(inside)) {
            return std::unexpected(
                fmt::format("manifest lists `{}`, which is the folder of `{}`", entry.path, named(*below)));
        }
        for (const auto& [suffix, role] : {std::pair{".tmp", "temporary"}, std::pair{".bak", "backup"}}) {
            const std::string key = duplicate_key(entry.path + suffix);
            if (!keys.contains(key)) {
                continue;
            }
            return std::unexpected(
                fmt::format("manifest lists `{}`, which is the {} name of `{}`", named(key), role, entry.path));
        }
    }
    return {};
}

std::expected<void, std::string> stage_and_verify(const Path& folder, const FileEntry& entry,
                                                  DownloadProgress& progress, std::vector<StagedFile>& staged,
                                                  Network& network, InstallReporter& reporter) {
    reporter.report_status(fmt::format("Downloading {}...", entry.path));

    const std::optional<Path> final_path = join_entry_path(folder, entry.path);
    if (!final_path) {
        return std::unexpected(fmt::format("rejected manifest entry `{}`", entry.path));
    }
    const Path temp_path = with_suffix(*final_path, ".tmp");
    if (const Path parent = temp_path.parent_path(); !parent.empty()) {
        if (auto created = platform::create_directories(parent); !created) {
            return std::unexpected(
                fmt::format("failed to create {}: {}", platform::display_text(parent), created.error().text()));
        }
    }
    staged.push_back(StagedFile{temp_path, *final_path});

    progress.last_report = progress.now();
    auto downloaded = network.download_file(
        network.download_sources(entry), temp_path,
        [&progress](std::uint64_t bytes_so_far, std::uint64_t content_length) {
            on_download_progress(progress, bytes_so_far, content_length);
        });
    if (!downloaded) {
        return std::unexpected(downloaded.error());
    }

    reporter.report_status(fmt::format("Verifying {}...", entry.path));
    const auto digest = sha256_file(temp_path);
    if (!digest) {
        return std::unexpected(fmt::format("failed to hash {}: {}", entry.path, digest.error().text()));
    }
    if (*digest != entry.sha256) {
        return std::unexpected(
            fmt::format("hash mismatch for {}: expected {}, got {}", entry.path, entry.sha256, *digest));
    }
    return {};
}

std::expected<void, std::string> commit_staged(const std::vector<StagedFile>& staged) {
    std::vector<BackupFile> backups;
    std::vector<Path> placed;
    for (const StagedFile& file : staged) {
        if (platform::exists(file.final_path)) {
            const Path backup_path = with_suffix(file.final_path, ".bak");
            (void)platform::remove_file(backup_path);
            if (auto moved = platform::rename_replacing(file.final_path, backup_path); !moved) {
                roll_back(placed, backups);
                return std::unexpected(fmt::format("failed to replace {}: {}",
                                                   platform::display_text(file.final_path), moved.error().text()));
            }
            backups.push_back(BackupFile{backup_path, file.final_path});
        }
        if (auto moved = platform::rename_replacing(file.temp_path, file.final_path); !moved) {
            roll_back(placed, backups);
            return std::unexpected(fmt::format("failed to move {} into place: {}",
                                               platform::display_text(file.final_path), moved.error().text()));
        }
        placed.push_back(file.final_path);
    }
    for (const BackupFile& backup : backups) {
        (void)platform::remove_file(backup.backup_path);
    }
    return {};
}

void remove_staged(const std::vector<StagedFile>& staged) {
    for (const StagedFile& file : staged) {
        (void)platform::remove_file(file.temp_path);
    }
}

}  // namespace fenwix
