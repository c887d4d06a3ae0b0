#include "installer/launch.h"

#include <optional>
#include <utility>

#include <fmt/format.h>

#include "installer/log_modules.h"
#include "manifest/entry_rules.h"
#include "manifest/file_digest.h"
#include "platform/log.h"
#include "platform/path_text.h"
#include "platform/shell_launch.h"

namespace fenwix {

std::filesystem::path installed_program_path(std::string_view install_path) {
    return platform::normalized_folder(platform::path_from_utf8(install_path)) /
           platform::path_from_utf8(layout::PROGRAM_NAME);
}

std::optional<std::string> listed_program_digest(const std::vector<FileEntry>& files) {
    const std::string key = path_identity_key(layout::PROGRAM_NAME);
    for (const FileEntry& entry : files) {
        if (path_identity_key(entry.path) == key) {
            return entry.sha256;
        }
    }
    return std::nullopt;
}

std::vector<FileEntry> files_beside_program(const std::vector<FileEntry>& files) {
    const std::string program_key = path_identity_key(layout::PROGRAM_NAME);
    std::vector<FileEntry> beside;
    for (const FileEntry& entry : files) {
        const std::string key = path_identity_key(entry.path);
        if (key != program_key && key.find('/') == std::string::npos) {
            beside.push_back(entry);
        }
    }
    return beside;
}

namespace {

// Opens `path` as the launch holds it and compares its digest with the
// listed one; the failure is the whole Error text.
std::expected<platform::File, std::string> hold_checked(const std::filesystem::path& path,
                                                        const std::string& expected_sha256,
                                                        std::string_view changed_message) {
    const std::string text = platform::display_text(path);
    auto held = platform::File::open_read_exclusive(path);
    if (!held) {
        return std::unexpected(fmt::format("Failed to launch Fenwix: could not start {}: {}", text, held.error().text()));
    }
    const auto digest = sha256_of(*held);
    if (!digest) {
        return std::unexpected(fmt::format("Failed to launch Fenwix: could not read {}: {}", text, digest.error().text()));
    }
    if (*digest != expected_sha256) {
        return std::unexpected(std::string(changed_message));
    }
    return std::move(*held);
}

}  // namespace

void launch_installed_program(std::string_view install_path, const std::vector<FileEntry>& files) {
    const std::filesystem::path program = installed_program_path(install_path);
    log::info(MODULE_MAIN, "Launching {}", platform::display_text(program));
    const std::optional<std::string> program_sha256 = listed_program_digest(files);
    if (!program_sha256) {
        log::error(MODULE_MAIN, "{}", LAUNCH_UNLISTED_MESSAGE);
        return;
    }
    // Held from before the hash until the shell has started it: a program
    // swapped in after the check cannot be the one that runs.
    auto held = hold_checked(program, *program_sha256, LAUNCH_CHANGED_MESSAGE);
    if (!held) {
        log::error(MODULE_MAIN, "{}", held.error());
        return;
    }
    // Windows loads a library from the program's own folder before any other
    // place, so a changed file there would run with the rights the program
    // is started with. They are held too, until the started program is past
    // its start-up imports (see platform::shell_launch_held); a library it
    // loads later is not covered, which is why this narrows the window rather
    // than closing it.
    const std::filesystem::path folder = program.parent_path();
    std::vector<platform::File> beside_held;
    for (const FileEntry& entry : files_beside_program(files)) {
        auto checked = hold_checked(folder / platform::path_from_utf8(entry.path), entry.sha256,
                                    fmt::format("{} changed after it was installed; Fenwix.exe was not started",
                                                entry.path));
        if (!checked) {
            log::error(MODULE_MAIN, "{}", checked.error());
            return;
        }
        beside_held.push_back(std::move(*checked));
    }
    std::optional<std::filesystem::path> working_folder;
    if (program.has_parent_path()) {
        working_folder = folder;
    }
    if (auto launched = platform::shell_launch_held(*held, program, working_folder); !launched) {
        log::error(MODULE_MAIN, "Failed to launch Fenwix: {}", launched.error());
    }
}

}  // namespace fenwix
