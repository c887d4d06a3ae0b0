#pragma once

// Our own writer of Shell Link files ([MS-SHLLINK]), the same on every build.
//
// A link names its target through a LinkInfo structure only (no item ID list):
// the target's absolute path as the local base path, once in ANSI and once in
// UTF-16, on a fixed drive. The path is recorded exactly as the system gives
// it; on a POSIX host that is the POSIX path with its forward slashes and no
// drive letter (for example /home/user/Fenwix/Fenwix.exe), and characters
// outside ASCII appear as '?' in the ANSI copy only.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace fenwix::integration {

class ShellLink {
public:
    // Reads the target's attributes, times and size, so the target must exist.
    static std::expected<ShellLink, std::string> to_target(const std::filesystem::path& target);

    void set_name(std::string_view name) { name_ = std::string(name); }
    void set_working_dir(std::string_view folder) { working_dir_ = std::string(folder); }

    // The file's bytes; fails when a text is longer than a link can hold.
    std::expected<std::string, std::string> encode() const;

    // Writes under a staging name beside `link` and renames it over `link`,
    // so a failed write never leaves a damaged link in place of a good one.
    std::expected<void, std::string> write(const std::filesystem::path& link) const;

private:
    ShellLink(std::string target, const platform::FileMetadata& metadata)
        : target_(std::move(target)), metadata_(metadata) {}

    std::string target_;
    platform::FileMetadata metadata_;
    std::optional<std::string> name_;
    std::optional<std::string> working_dir_;
};

// The path a link opens, read from its LinkInfo (the local base path and the
// common suffix, the UTF-16 copy when there is one). Nothing for a link that
// names its target only otherwise (an item ID list alone, a network share) or
// whose bytes do not hold together: such a link cannot be shown to be ours.
std::optional<std::string> read_link_target(std::string_view bytes);

}  // namespace fenwix::integration
