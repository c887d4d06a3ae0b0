#pragma once

// The one way files listed in a local manifest are deleted, by the installer
// (files an older release left) and by the uninstaller: every folder on the
// way is opened as itself, never through a link, the file is read (for its
// digest) through the handle it is deleted through, and the folders that held
// such files are removed the same way, deepest first. A process that can
// write the installation folder and swaps a checked folder for a link, at any
// moment, reaches nothing outside the folder through it.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/files.h"

namespace fenwix {

// Called with each file's path once it is opened and before it is read:
// the moment at which tests swap a folder on the way for a link.
using RemovalHook = std::function<void(const std::filesystem::path& file)>;

struct FileRemoval {
    enum class Outcome {
        removed,
        already_gone,
        link_on_the_way,  // `at` is the link (a folder on the way or the file itself)
        could_not_open,   // `error` says why
        changed,          // its bytes are not the recorded ones: it stays
        placed_now,       // the file is one this installation just placed
        could_not_remove, // `error` says why
    };
    Outcome outcome = Outcome::removed;
    std::filesystem::path at;
    std::string error;
};

struct FolderRemoval {
    enum class Outcome { removed, already_gone, not_empty, link, could_not_remove };
    std::filesystem::path folder;
    Outcome outcome = Outcome::removed;
    std::string error;
};

class CheckedRemoval {
public:
    explicit CheckedRemoval(std::filesystem::path folder, RemovalHook hook = {});

    // `file` lies below the folder (a join_entry_path result). With a digest,
    // the file is deleted only while its bytes have that SHA-256; a file whose
    // identity is in `keep` stays whatever its name. Every folder between the
    // folder and the file is remembered for remove_emptied_folders once the
    // way to it has passed the link check.
    FileRemoval remove_file(const std::filesystem::path& file, const std::optional<std::string>& digest,
                            const std::set<platform::FileIdentity>& keep = {});

    // Every remembered folder that is empty now, deepest first, each removed
    // through its checked parent. One outcome per remembered folder.
    std::vector<FolderRemoval> remove_emptied_folders();

private:
    std::filesystem::path folder_;
    RemovalHook hook_;
    // Folders as relative component lists, with a key per folder that is its
    // path as the system compares paths (platform::path_key), so each is
    // remembered once at the cost of one look-up.
    std::vector<std::vector<std::filesystem::path>> folders_;
    std::unordered_set<std::string> known_;
};

}  // namespace fenwix
