#include "installer/file_phase.h"

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "installer/log_modules.h"
#include "manifest/entry_rules.h"
#include "manifest/file_digest.h"
#include "manifest/local_manifest.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/path_text.h"
#include "platform/text_case.h"

namespace fenwix {
namespace {

using Path = std::filesystem::path;

// Puts back what the commit changed, as far as it can: one step that fails
// does not stop the others. Returns the old files that are left only under
// their backup names, which the user has to be told about.
std::vector<BackupFile> roll_back(const std::vector<Path>& placed, const std::vector<BackupFile>& backups) {
    for (const Path& path : placed) {
        // A file that is already gone is what the removal wanted.
        if (auto removed = platform::remove_file(path); !removed && platform::exists(path)) {
            log::warn(MODULE_INSTALL, "Rollback could not remove {}: {}", platform::display_text(path),
                      removed.error().text());
        }
    }
    std::vector<BackupFile> stranded;
    for (const BackupFile& backup : backups) {
        // The rename replaces whatever this leaves at the final name: whether
        // the old file is back is the rename's to say.
        (void)platform::remove_file(backup.final_path);
        if (auto restored = platform::rename_replacing(backup.backup_path, backup.final_path); !restored) {
            log::warn(MODULE_INSTALL, "Rollback could not restore {} from {}: {}",
                      platform::display_text(backup.final_path), platform::display_text(backup.backup_path),
                      restored.error().text());
            stranded.push_back(backup);
        }
    }
    return stranded;
}

// The commit's failure after its rollback, with every old file the rollback
// could not put back named where the user will find it.
std::unexpected<std::string> rolled_back(std::string error, const std::vector<Path>& placed,
                                         const std::vector<BackupFile>& backups) {
    for (const BackupFile& backup : roll_back(placed, backups)) {
        error += fmt::format("; the previous version of {} remains only as {}",
                             platform::display_text(backup.final_path), platform::display_text(backup.backup_path));
    }
    return std::unexpected(std::move(error));
}

// Whether `path` is `folder` or lies below it, component by component.
bool is_within(const Path& path, const Path& folder) {
    return std::mismatch(folder.begin(), folder.end(), path.begin(), path.end()).first == folder.end();
}

// The folders whose entries the commit changes, with the folders above them
// up to the one that holds every staged file: staging may have created those,
// and a new folder is only as durable as its entry in its parent.
std::vector<Path> changed_folders(const std::vector<StagedFile>& staged) {
    if (staged.empty()) {
        return {};
    }
    Path common = staged.front().final_path.parent_path();
    for (const StagedFile& file : staged) {
        while (!common.empty() && !is_within(file.final_path, common)) {
            common = common.parent_path();
        }
    }
    std::set<Path> folders;
    for (const StagedFile& file : staged) {
        for (Path folder = file.final_path.parent_path(); is_within(folder, common); folder = folder.parent_path()) {
            if (!folders.insert(folder).second || folder == common || folder == folder.parent_path()) {
                break;
            }
        }
    }
    return {folders.begin(), folders.end()};
}

}  // namespace

Path with_suffix(const Path& path, std::string_view suffix) {
    std::string name = platform::display_text(path.filename());
    name.append(suffix);
    return path.parent_path() / platform::path_from_utf8(name);
}

std::expected<void, std::string> check_staging_names(const std::vector<FileEntry>& files) {
    std::set<std::string> keys;
    const std::string local_manifest = path_identity_key(layout::LOCAL_MANIFEST_NAME);
    for (const FileEntry& entry : files) {
        keys.insert(path_identity_key(entry.path));
        if (path_identity_key(entry.path) == local_manifest) {
            return std::unexpected(fmt::format("manifest lists `{}`, which is the name of the local manifest", entry.path));
        }
    }
    const auto named = [&files](const std::string& key) -> const std::string& {
        return std::ranges::find(files, key, [](const FileEntry& other) { return path_identity_key(other.path); })->path;
    };
    for (const FileEntry& entry : files) {
        const std::string inside = path_identity_key(entry.path) + "/";
        if (const auto below = keys.lower_bound(inside); below != keys.end() && below->starts_with(inside)) {
            return std::unexpected(
                fmt::format("manifest lists `{}`, which is the folder of `{}`", entry.path, named(*below)));
        }
        for (const auto& [suffix, role] : {std::pair{".tmp", "temporary"}, std::pair{".bak", "backup"}}) {
            const std::string key = path_identity_key(entry.path + suffix);
            if (!keys.contains(key)) {
                continue;
            }
            return std::unexpected(
                fmt::format("manifest lists `{}`, which is the {} name of `{}`", named(key), role, entry.path));
        }
    }
    // Each file's second source is its release asset, its path with every
    // separator written "__"; asset names on a code host ignore letter case.
    // Two entries with one asset would be served one file, and the other's
    // download from there would fail its digest on every install.
    std::map<std::string, const FileEntry*> assets;
    for (const FileEntry& entry : files) {
        const std::string asset = release_asset_url(Settings{}, entry.path);
        if (const auto [at, fresh] = assets.emplace(platform::to_lower_full(asset), &entry); !fresh) {
            return std::unexpected(fmt::format("manifest lists `{}` and `{}`, which share the release asset `{}`",
                                               at->second->path, entry.path, asset));
        }
    }
    return {};
}

namespace {

// Walks from `folder` down to `target`, refusing a symbolic link or junction
// at any component below `folder`, `target` itself included, and makes the
// folders on the way when asked to. A look ahead of staging stops, content,
// at the first component that is no folder yet: staging makes it, or says
// what is in its way.
std::expected<void, std::string> walk_without_links(const Path& folder, const Path& target, bool make_folders,
                                                    bool up_to_what_exists = false) {
    // The walk checks each name just before it is used. What it leaves open:
    // a process that can write the folder while the installer runs could
    // swap a checked folder for a link between the check and the write. Such
    // a process can already replace the installed files themselves; the walk
    // is for links planted before the installation, and a walk per file keeps
    // the gap to one file's download.
    const auto refuse_link = [](const Path& at) -> std::expected<void, std::string> {
        auto link = platform::is_link(at);
        if (!link) {
            return std::unexpected(fmt::format("could not inspect {}: {}", platform::display_text(at), link.error().text()));
        }
        if (*link) {
            return std::unexpected(fmt::format(
                "{} is a symbolic link or junction; the installer does not write through links in the "
                "installation folder",
                platform::display_text(at)));
        }
        return {};
    };
    if (!is_within(target, folder) || target == folder) {
        return std::unexpected(fmt::format("{} is not inside {}", platform::display_text(target),
                                           platform::display_text(folder)));
    }
    const Path relative = target.lexically_relative(folder);
    Path at = folder;
    for (auto component = relative.begin(); component != relative.end(); ++component) {
        at /= *component;
        if (auto checked = refuse_link(at); !checked) {
            return checked;
        }
        if (std::next(component) == relative.end()) {
            continue;
        }
        if (up_to_what_exists && !platform::is_folder(at)) {
            return {};
        }
        if (!make_folders) {
            continue;
        }
        // The message names the folder the file needs, whichever folder on
        // the way to it could not be made; the error says what was in the way.
        if (auto created = platform::create_directory(at); !created) {
            return std::unexpected(fmt::format("failed to create {}: {}", platform::display_text(target.parent_path()),
                                               created.error().text()));
        }
    }
    return {};
}

}  // namespace

std::expected<void, std::string> prepare_path_without_links(const Path& folder, const Path& target) {
    return walk_without_links(folder, target, true);
}

std::expected<std::vector<PreparedFile>, std::string> prepare_files(const Path& folder, const InstallPlan& plan) {
    if (auto names = check_staging_names(plan.files); !names) {
        return std::unexpected(names.error());
    }
    std::vector<PreparedFile> prepared;
    prepared.reserve(plan.files.size());
    for (const FileEntry& entry : plan.files) {
        const std::optional<Path> final_path = join_entry_path(folder, entry.path);
        if (!final_path) {
            return std::unexpected(fmt::format("rejected manifest entry `{}`", entry.path));
        }
        PreparedFile file{entry, *final_path, with_suffix(*final_path, ".tmp"), with_suffix(*final_path, ".bak")};
        // The temporary name is the longest the installer writes (".bak" is as long).
        if (auto fits = check_path_length(platform::display_text(file.temp_path)); !fits) {
            return std::unexpected(fmt::format("rejected manifest entry `{}`: {}", entry.path, fits.error()));
        }
        for (const Path& target : {file.temp_path, file.final_path, file.backup_path}) {
            if (auto way = walk_without_links(folder, target, false, true); !way) {
                return std::unexpected(std::move(way.error()));
            }
        }
        if (const auto size = plan.sizes.find(entry.path); size != plan.sizes.end()) {
            file.measured_size = size->second;
        }
        prepared.push_back(std::move(file));
    }
    return prepared;
}

std::expected<void, std::string> stage_and_verify(const Path& folder, const PreparedFile& file,
                                                  DownloadProgress& progress, std::vector<StagedFile>& staged,
                                                  Network& network, InstallReporter& reporter) {
    const FileEntry& entry = file.entry;
    reporter.report_status(fmt::format("Downloading {}...", entry.path));

    for (const Path& target : {file.temp_path, file.final_path, file.backup_path}) {
        if (auto prepared = prepare_path_without_links(folder, target); !prepared) {
            return std::unexpected(std::move(prepared.error()));
        }
    }
    staged.push_back(StagedFile{file.temp_path, file.final_path});

    progress.last_report = progress.now();
    auto downloaded = network.download_file(
        network.download_sources(entry), file.temp_path,
        [&progress](std::uint64_t bytes_so_far, std::uint64_t content_length) {
            on_download_progress(progress, bytes_so_far, content_length);
        },
        DownloadLimits{entry.signed_size, file.measured_size, entry.sha256, folder});
    if (!downloaded) {
        return std::unexpected(downloaded.error());
    }

    reporter.report_status(fmt::format("Verifying {}...", entry.path));
    const auto digest = sha256_file(file.temp_path);
    if (!digest) {
        return std::unexpected(fmt::format("failed to hash {}: {}", entry.path, digest.error().text()));
    }
    if (*digest != entry.sha256) {
        return std::unexpected(
            fmt::format("hash mismatch for {}: expected {}, got {}", entry.path, entry.sha256, *digest));
    }
    // The commit flushes every file before it places the first; what is
    // written back while the other files download costs nothing there.
    platform::begin_flush(file.temp_path);
    return {};
}

std::expected<void, std::string> commit_staged(const std::vector<StagedFile>& staged, InstallReporter& reporter) {
    // One pass before the first rename, so no name is ever published for data
    // that is still only in memory; the kernel has written most of it back
    // during the later downloads, which keeps this pass short.
    for (const StagedFile& file : staged) {
        if (auto flushed = platform::sync_file(file.temp_path); !flushed) {
            return std::unexpected(fmt::format("failed to flush {}: {}", platform::display_text(file.temp_path),
                                               flushed.error().text()));
        }
    }

    std::vector<BackupFile> backups;
    std::vector<Path> placed;
    for (const StagedFile& file : staged) {
        if (platform::exists(file.final_path)) {
            const Path backup_path = with_suffix(file.final_path, ".bak");
            (void)platform::remove_file(backup_path);
            if (auto moved = platform::rename_replacing(file.final_path, backup_path); !moved) {
                return rolled_back(fmt::format("failed to replace {}: {}", platform::display_text(file.final_path),
                                               moved.error().text()),
                                   placed, backups);
            }
            backups.push_back(BackupFile{backup_path, file.final_path});
        }
        if (auto moved = platform::rename_replacing(file.temp_path, file.final_path); !moved) {
            return rolled_back(fmt::format("failed to move {} into place: {}",
                                           platform::display_text(file.final_path), moved.error().text()),
                               placed, backups);
        }
        placed.push_back(file.final_path);
    }

    // The backups are the way back until the new names are durable too.
    for (const Path& folder : changed_folders(staged)) {
        if (auto flushed = platform::sync_folder(folder); !flushed) {
            return rolled_back(
                fmt::format("failed to flush {}: {}", platform::display_text(folder), flushed.error().text()), placed,
                backups);
        }
    }
    for (const BackupFile& backup : backups) {
        // The new version is in place; a backup that stays (on Windows, one
        // another program holds open) wastes space and would be taken for a
        // file of the user's by the next run, so the user hears of it.
        if (auto removed = platform::remove_file(backup.backup_path); !removed) {
            reporter.report_warning(fmt::format("could not delete backup {}: {}",
                                                platform::display_text(backup.backup_path), removed.error().text()));
        }
    }
    return {};
}

void remove_staged(const std::vector<StagedFile>& staged) {
    for (const StagedFile& file : staged) {
        (void)platform::remove_file(file.temp_path);
    }
}

std::map<std::string, std::string> remove_files_left_behind(const Path& folder, const LocalManifest& previous,
                                                            const std::vector<FileEntry>& current,
                                                            InstallReporter& reporter, const RemovalHook& hook) {
    using Outcome = FileRemoval::Outcome;
    std::map<std::string, std::string> still_there;
    // Two spellings of one name are one file on Windows: a name the new
    // release still lists in another letter case is its file now. Names the
    // key cannot see as one (a short 8.3 name, a hard link) are caught by the
    // file's identity: whatever was just placed stays.
    std::set<std::string> listed{path_identity_key(layout::LOCAL_MANIFEST_NAME)};
    std::set<platform::FileIdentity> placed;
    for (const FileEntry& entry : current) {
        listed.insert(path_identity_key(entry.path));
        if (const auto file = join_entry_path(folder, entry.path)) {
            if (auto identity = platform::file_identity(*file)) {
                placed.insert(*identity);
            }
        }
    }
    if (auto manifest = platform::file_identity(folder / platform::path_from_utf8(layout::LOCAL_MANIFEST_NAME))) {
        placed.insert(*manifest);
    }
    CheckedRemoval removal(folder, hook);
    for (const auto& [name, digest] : previous.files) {
        if (listed.contains(path_identity_key(name))) {
            continue;
        }
        const auto kept = [&](std::string_view why) {
            log::warn(MODULE_INSTALL, "Left `{}` of version {} alone: {}", name, previous.version, why);
        };
        const std::optional<Path> file = join_entry_path(folder, name);
        if (!file) {
            kept("the entry rules refuse it");
            continue;
        }
        const std::string shown = platform::display_text(*file);
        if (auto fits = check_path_length(shown); !fits) {
            kept(fits.error());
            continue;
        }
        const FileRemoval result = removal.remove_file(*file, digest, placed);
        switch (result.outcome) {
            case Outcome::removed:
                log::info(MODULE_INSTALL, "Removed {}, which this version no longer uses", shown);
                break;
            case Outcome::already_gone:
                break;
            case Outcome::link_on_the_way:
                kept(fmt::format("{} is a symbolic link or junction; the installer does not write through links in "
                                 "the installation folder",
                                 platform::display_text(result.at)));
                break;
            case Outcome::could_not_open:
                // Opening the way to it, reading its identity or its digest.
                kept(fmt::format("could not check {}: {}", platform::display_text(result.at), result.error));
                break;
            case Outcome::changed:
                log::info(MODULE_INSTALL, "Kept {}: it changed after version {} installed it", shown,
                          previous.version);
                break;
            case Outcome::placed_now:
                log::info(MODULE_INSTALL, "Kept {}: it is another name of a file this version just placed", shown);
                break;
            case Outcome::could_not_remove:
                reporter.report_warning(
                    fmt::format("could not remove {}, which this version no longer uses: {}", shown, result.error));
                still_there.emplace(name, digest);
                break;
        }
    }

    for (const FolderRemoval& folder_result : removal.remove_emptied_folders()) {
        const std::string shown = platform::display_text(folder_result.folder);
        switch (folder_result.outcome) {
            case FolderRemoval::Outcome::removed:
                log::info(MODULE_INSTALL, "Removed the empty folder {}", shown);
                break;
            case FolderRemoval::Outcome::already_gone:
            case FolderRemoval::Outcome::not_empty:
                // A folder that still holds something (the user's own files)
                // stays without a word.
                break;
            case FolderRemoval::Outcome::link:
                log::warn(MODULE_INSTALL, "Left {} alone: it is a symbolic link or junction now", shown);
                break;
            case FolderRemoval::Outcome::could_not_remove:
                reporter.report_warning(fmt::format("could not remove the empty folder {}: {}", shown, folder_result.error));
                break;
        }
    }
    return still_there;
}

}  // namespace fenwix
