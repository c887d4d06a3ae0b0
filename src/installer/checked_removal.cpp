#include "installer/checked_removal.h"

#include <algorithm>
#include <utility>

#include "manifest/entry_rules.h"
#include "manifest/file_digest.h"
#include "platform/path_text.h"

namespace fenwix {
namespace {

using Path = std::filesystem::path;

// The components of `file` below `folder`, or nothing when it is not below.
std::optional<std::vector<Path>> components_below(const Path& folder, const Path& file) {
    auto f = folder.begin();
    auto p = file.begin();
    for (; f != folder.end(); ++f, ++p) {
        if (p == file.end() || *f != *p) {
            return std::nullopt;
        }
    }
    std::vector<Path> parts;
    for (; p != file.end(); ++p) {
        if (p->empty() || platform::is_dot(*p)) {
            continue;
        }
        if (platform::is_dot_dot(*p)) {
            return std::nullopt;
        }
        parts.push_back(*p);
    }
    if (parts.empty()) {
        return std::nullopt;
    }
    return parts;
}

// The chain of held folders from the top down to the parent of the last
// component. Each stays open until the removal is done, so on Windows none of
// them can be renamed or replaced meanwhile.
struct Chain {
    std::vector<platform::HeldFolder> held;
    const platform::HeldFolder& last() const { return held.back(); }
};

struct ChainFailure {
    Path at;
    platform::OsError error;
};

std::expected<Chain, ChainFailure> open_chain(const Path& folder, const std::vector<Path>& parts, std::size_t depth) {
    Chain chain;
    auto top = platform::HeldFolder::open(folder);
    if (!top) {
        return std::unexpected(ChainFailure{folder, top.error()});
    }
    chain.held.push_back(std::move(*top));
    for (std::size_t i = 0; i < depth; ++i) {
        auto next = chain.last().open_folder(parts[i]);
        if (!next) {
            return std::unexpected(ChainFailure{chain.last().path() / parts[i], next.error()});
        }
        chain.held.push_back(std::move(*next));
    }
    return chain;
}

}  // namespace

CheckedRemoval::CheckedRemoval(Path folder, RemovalHook hook) : folder_(std::move(folder)), hook_(std::move(hook)) {
    // "C:\Fenwix\" names its files as "C:\Fenwix" does.
    if (!folder_.has_filename() && folder_.has_relative_path()) {
        folder_ = folder_.parent_path();
    }
}

FileRemoval CheckedRemoval::remove_file(const Path& file, const std::optional<std::string>& digest,
                                        const std::set<platform::FileIdentity>& keep) {
    using Outcome = FileRemoval::Outcome;
    const auto parts = components_below(folder_, file);
    if (!parts) {
        return {Outcome::could_not_open, file, "not a file inside the installation folder"};
    }
    auto chain = open_chain(folder_, *parts, parts->size() - 1);
    if (!chain) {
        if (platform::is_link_refusal(chain.error().error)) {
            return {Outcome::link_on_the_way, chain.error().at, {}};
        }
        if (platform::is_not_found(chain.error().error)) {
            return {Outcome::already_gone, file, {}};
        }
        return {Outcome::could_not_open, chain.error().at, chain.error().error.text()};
    }

    // The folders on the way, each once: the key makes this linear in the
    // number of entries, however many share a folder.
    std::vector<Path> prefix;
    Path at = folder_;
    for (std::size_t i = 0; i + 1 < parts->size(); ++i) {
        prefix.push_back((*parts)[i]);
        at /= (*parts)[i];
        if (known_.insert(platform::path_key(at)).second) {
            folders_.push_back(prefix);
        }
    }

    auto opened = chain->last().open_file(parts->back());
    if (!opened) {
        if (platform::is_link_refusal(opened.error())) {
            return {Outcome::link_on_the_way, file, {}};
        }
        if (platform::is_not_found(opened.error())) {
            return {Outcome::already_gone, file, {}};
        }
        return {Outcome::could_not_open, file, opened.error().text()};
    }
    if (hook_) {
        hook_(file);
    }
    if (!keep.empty()) {
        auto identity = opened->identity();
        if (!identity) {
            return {Outcome::could_not_open, file, identity.error().text()};
        }
        if (keep.contains(*identity)) {
            return {Outcome::placed_now, file, {}};
        }
    }
    if (digest) {
        auto now = sha256_of(*opened);
        if (!now) {
            return {Outcome::could_not_open, file, now.error().text()};
        }
        if (*now != *digest) {
            return {Outcome::changed, file, {}};
        }
    }
    if (auto removed = opened->remove(); !removed) {
        return {Outcome::could_not_remove, file, removed.error().text()};
    }
    return {Outcome::removed, file, {}};
}

std::vector<FolderRemoval> CheckedRemoval::remove_emptied_folders() {
    using Outcome = FolderRemoval::Outcome;
    // A folder has more components than every folder above it.
    std::vector<std::vector<Path>> order = folders_;
    std::ranges::stable_sort(order, std::greater<>(), [](const std::vector<Path>& parts) { return parts.size(); });
    std::vector<FolderRemoval> results;
    results.reserve(order.size());
    for (const std::vector<Path>& parts : order) {
        Path shown = folder_;
        for (const Path& part : parts) {
            shown /= part;
        }
        auto chain = open_chain(folder_, parts, parts.size() - 1);
        if (!chain) {
            if (platform::is_link_refusal(chain.error().error)) {
                results.push_back({shown, Outcome::link, {}});
            } else if (platform::is_not_found(chain.error().error)) {
                results.push_back({shown, Outcome::already_gone, {}});
            } else {
                results.push_back({shown, Outcome::could_not_remove, chain.error().error.text()});
            }
            continue;
        }
        auto removed = chain->last().remove_empty_folder(parts.back());
        if (removed) {
            results.push_back({shown, Outcome::removed, {}});
        } else if (platform::is_link_refusal(removed.error())) {
            results.push_back({shown, Outcome::link, {}});
        } else if (platform::is_not_found(removed.error())) {
            results.push_back({shown, Outcome::already_gone, {}});
        } else if (platform::is_not_empty(removed.error())) {
            results.push_back({shown, Outcome::not_empty, {}});
        } else {
            results.push_back({shown, Outcome::could_not_remove, removed.error().text()});
        }
    }
    return results;
}

}  // namespace fenwix
