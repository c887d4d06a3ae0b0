#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "installer/checked_removal.h"
#include "installer/download_progress.h"
#include "installer/install_reporter.h"
#include "installer/network.h"
#include "manifest/local_manifest.h"
#include "manifest/manifest.h"

namespace fenwix {

// A verified download waiting, next to its final place, to be moved there.
struct StagedFile {
    std::filesystem::path temp_path;
    std::filesystem::path final_path;
    bool operator==(const StagedFile&) const = default;
};

// A file that was in the way and was moved aside while the new set is placed.
struct BackupFile {
    std::filesystem::path backup_path;
    std::filesystem::path final_path;
};

// The path with `suffix` appended to the text of its last component.
std::filesystem::path with_suffix(const std::filesystem::path& path, std::string_view suffix);

// A manifest in which one entry's path is another entry's temporary (".tmp") or
// backup (".bak") name would let the commit rename one file's download onto
// the other's final name; an entry named like the local manifest would be
// overwritten by it right after the commit; an entry that is another's folder
// would move that folder aside under its backup name and report success; two
// entries whose release assets have one name, exactly or in another letter
// case, would be served one file. Such
// a manifest is refused before anything is downloaded; paths compare as the
// duplicate rule compares them.
std::expected<void, std::string> check_staging_names(const std::vector<FileEntry>& files);

// Makes the folders from `folder` down to `target`'s parent, one at a time,
// refusing a symbolic link or junction at any component below `folder`,
// `target` itself included: a link planted in the installation folder would
// otherwise carry a write to wherever it points. `folder` itself may be or lie
// below a link; the user chose it.
std::expected<void, std::string> prepare_path_without_links(const std::filesystem::path& folder,
                                                            const std::filesystem::path& target);

// One manifest entry with every name the installation gives it.
struct PreparedFile {
    FileEntry entry;
    std::filesystem::path final_path;
    std::filesystem::path temp_path;    // where it is downloaded
    std::filesystem::path backup_path;  // where the file it replaces waits during the commit
    // The plan's size of it (0: not known); it bounds the download when the
    // entry has no signed size.
    std::uint64_t measured_size = 0;
};

// Every entry's names, worked out and checked before the first byte is
// fetched, so that a name the rules refuse, one Windows could not hold or one
// a link lies on the way to ends the installation before anything is
// downloaded. Looks only; makes and changes nothing.
std::expected<std::vector<PreparedFile>, std::string> prepare_files(const std::filesystem::path& folder,
                                                                    const InstallPlan& plan);

// Downloads one prepared entry next to its final place and checks its digest.
// The folders on the way are made and looked at for links once more just
// before they are used. The file is recorded in `staged` before its first
// byte is written, so remove_staged always finds it. The download may not
// grow past the entry's signed size, or else past its measured size.
std::expected<void, std::string> stage_and_verify(const std::filesystem::path& folder, const PreparedFile& file,
                                                  DownloadProgress& progress, std::vector<StagedFile>& staged,
                                                  Network& network, InstallReporter& reporter);

// Flushes every staged file to the device, then moves each into place, the
// file it replaces aside first. On a failure every placed file is removed
// again and every backup restored; a step of that rollback that fails is
// logged at Warn, and an old file it could not put back is named in the error
// with the backup name it remains under. Only once the folders that changed
// are flushed are the backups deleted; one that cannot be deleted is a warning.
std::expected<void, std::string> commit_staged(const std::vector<StagedFile>& staged, InstallReporter& reporter);

// Deletes every temporary file of the list; errors are ignored.
void remove_staged(const std::vector<StagedFile>& staged);

// Once a release is in place: deletes each file that the previous release's
// local manifest lists and `current` does not (names compare as the
// duplicate rule compares them), while its bytes are still the ones that
// release recorded, then the folders below `folder` that this leaves empty,
// all through CheckedRemoval (`hook` is its test hook). A file the user
// changed stays, and so does one that is another name (an 8.3 name, a hard
// link) of a file `current` placed. The previous list is outside input: a
// name the entry rules refuse, or one a link would lead elsewhere, is never
// touched. A
// file or folder that cannot be deleted is a warning, never a failure; the
// files among them come back (name and recorded digest) so that the new list
// keeps them, and the next update or the uninstaller tries again.
std::map<std::string, std::string> remove_files_left_behind(const std::filesystem::path& folder,
                                                            const LocalManifest& previous,
                                                            const std::vector<FileEntry>& current,
                                                            InstallReporter& reporter, const RemovalHook& hook = {});

}  // namespace fenwix
