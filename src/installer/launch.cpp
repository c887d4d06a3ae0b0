/*
 * Builds the installed program's path and asks the shell to start it. The finish page's launch
 * opens the file, hashes it through that handle, compares the digest with the expected one, which
 * listed_program_digest can supply from a release's file list, and hands the still open file to
 * the shell. launch_elevated is the plain start without that comparison: it returns the shell's
 * error, while launch_installed_program logs each failure and returns nothing.
 */
#include "installer/launch.h"

#include <optional>

#include "installer/product.h"
#include "manifest/entry_rules.h"
#include "manifest/file_digest.h"
#include "platform/log.h"
#include "platform/path_text.h"
#include "platform/shell_launch.h"

namespace fenwix {

std::filesystem::path installed_program_path(std::string_view install_path) {
    return platform::normalized_folder(platform::path_from_utf8(install_path)) / layout::PROGRAM_NAME;
}

std::expected<void, std::string> launch_elevated(const std::filesystem::path& program) {
    // Stays empty for a bare file name, which has no parent folder to start in.
    std::optional<std::filesystem::path> folder;
    if (program.has_parent_path()) {
        folder = program.parent_path();
    }
    return platform::shell_launch_elevated(program, folder);
}

std::optional<std::string> listed_program_digest(const std::vector<FileEntry>& files) {
    const std::string key = duplicate_key(layout::PROGRAM_NAME);
    for (const FileEntry& entry : files) {
        // Both sides go through duplicate_key, so the two spellings are compared under one rule;
        // the first match wins.
        if (duplicate_key(entry.path) == key) {
            return entry.sha256;
        }
    }
    return std::nullopt;
}

void launch_installed_program(std::string_view install_path, const std::optional<std::string>& expected_sha256) {
    const std::filesystem::path program = installed_program_path(install_path);
    const std::string program_text = platform::display_text(program);
    log::info(MODULE_MAIN, "Launching {}", program_text);
    if (!expected_sha256) {
        log::error(MODULE_MAIN, "{}", LAUNCH_UNLISTED_MESSAGE);
        return;
    }
    // Held from before the hash until the shell has started it: a program
    // swapped in after the check cannot be the one that runs.
    auto held = platform::File::open_read_exclusive(program);
    if (!held) {
        log::error(MODULE_MAIN, "Failed to launch Fenwix: could not start {}: {}", program_text, held.error().text());
        return;
    }
    // Reads through the held handle instead of opening the path again, so the bytes hashed belong
    // to the file that shell_launch_held is given.
    const auto digest = sha256_of(*held);
    if (!digest) {
        log::error(MODULE_MAIN, "Failed to launch Fenwix: could not read {}: {}", program_text, digest.error().text());
        return;
    }
    if (*digest != *expected_sha256) {
        log::error(MODULE_MAIN, "{}", LAUNCH_CHANGED_MESSAGE);
        return;
    }
    std::optional<std::filesystem::path> folder;
    if (program.has_parent_path()) {
        folder = program.parent_path();
    }
    if (auto launched = platform::shell_launch_held(*held, program, folder); !launched) {
        log::error(MODULE_MAIN, "Failed to launch Fenwix: {}", launched.error());
    }
}

}  // namespace fenwix
