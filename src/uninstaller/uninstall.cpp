#include "uninstaller/uninstall.h"

#include <algorithm>
#include <optional>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "installer/logfile.h"
#include "installer/running_instance.h"
#include "integration/shortcuts.h"
#include "integration/shell_link.h"
#include "manifest/entry_rules.h"
#include "manifest/local_manifest.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/message_box.h"
#include "platform/path_text.h"
#include "platform/registry.h"
#include "platform/self_removal.h"
#include "platform/text_encoding.h"

namespace fenwix::uninstaller {
namespace {

namespace fs = std::filesystem;
namespace registry = platform::registry;

std::string shown(const fs::path& path) { return platform::display_text(path); }

// What could not be removed, each logged as an Error so that the log stays.
class Problems {
public:
    template <typename... Args>
    void add(fmt::format_string<Args...> format, Args&&... args) {
        std::string text = fmt::format(format, std::forward<Args>(args)...);
        log::error(MODULE_UNINSTALLER, "{}", text);
        items_.push_back(std::move(text));
    }
    bool empty() const { return items_.empty(); }
    const std::vector<std::string>& items() const { return items_; }

private:
    std::vector<std::string> items_;
};

// Links resolved where the path exists (as far as resolved_path does on the
// system), so that two spellings of one folder compare equal.
bool same_place(const fs::path& a, const fs::path& b) {
    return platform::same_path(a, b) || platform::same_path(platform::resolved_path(a), platform::resolved_path(b));
}

void remove_listed_file(const fs::path& file, Problems& problems) {
    if (auto removed = platform::remove_file(file); removed) {
        log::info(MODULE_UNINSTALLER, "Removed {}", shown(file));
    } else if (!platform::exists(file)) {
        log::info(MODULE_UNINSTALLER, "{} was already gone", shown(file));
    } else {
        problems.add("could not remove {}: {}", shown(file), removed.error().text());
    }
}

// Every listed file, then the local manifest, then the folders that held them,
// deepest first. The uninstaller's own file is left for last. The path rules
// keep an entry below the folder as written; each folder on the way is opened
// as itself, never through a symbolic link or junction (the installer never
// makes one, so one there was put there by someone else and may lead
// anywhere), and the file is deleted through the folder that was checked.
void remove_files(const fs::path& program, const fs::path& folder, const LocalManifest& manifest,
                  Problems& problems, const RemovalHook& hook) {
    using Outcome = FileRemoval::Outcome;
    CheckedRemoval removal(folder, hook);
    for (const auto& [entry, digest] : manifest.files) {
        const auto target = join_entry_path(folder, entry);
        if (!target) {
            problems.add("skipped manifest entry `{}`: not a file inside the installation folder", entry);
            continue;
        }
        if (same_place(*target, program)) {
            continue;
        }
        const FileRemoval result = removal.remove_file(*target, std::nullopt);
        switch (result.outcome) {
            case Outcome::removed:
                log::info(MODULE_UNINSTALLER, "Removed {}", shown(*target));
                break;
            case Outcome::already_gone:
                log::info(MODULE_UNINSTALLER, "{} was already gone", shown(*target));
                break;
            case Outcome::link_on_the_way:
                problems.add("skipped manifest entry `{}`: {} is a symbolic link or junction, which could lead it "
                             "out of the installation folder",
                             entry, shown(result.at));
                break;
            case Outcome::could_not_open:
                problems.add("skipped manifest entry `{}`: could not open {}: {}", entry, shown(result.at),
                             result.error);
                break;
            case Outcome::changed:
            case Outcome::placed_now:
                // Neither a digest nor files to keep are asked for.
                break;
            case Outcome::could_not_remove:
                problems.add("could not remove {}: {}", shown(*target), result.error);
                break;
        }
    }
    remove_listed_file(folder / platform::path_from_utf8(layout::LOCAL_MANIFEST_NAME), problems);

    for (const FolderRemoval& result : removal.remove_emptied_folders()) {
        switch (result.outcome) {
            case FolderRemoval::Outcome::removed:
                log::info(MODULE_UNINSTALLER, "Removed {}", shown(result.folder));
                break;
            case FolderRemoval::Outcome::already_gone:
                break;
            case FolderRemoval::Outcome::not_empty:
                log::info(MODULE_UNINSTALLER, "Kept {}: it holds files that are not ours", shown(result.folder));
                break;
            case FolderRemoval::Outcome::link:
                problems.add("kept {}: it is a symbolic link or junction now, which could lead out of the "
                             "installation folder",
                             shown(result.folder));
                break;
            case FolderRemoval::Outcome::could_not_remove:
                problems.add("could not remove {}: {}", shown(result.folder), result.error);
                break;
        }
    }
}

void remove_uninstall_entry(Problems& problems) {
    const registry::Status status = registry::delete_key_tree(platform::utf8_to_utf16(layout::UNINSTALL_KEY));
    if (status == registry::SUCCESS) {
        log::info(MODULE_UNINSTALLER, "Removed HKCU\\{}", layout::UNINSTALL_KEY);
    } else if (status == registry::ERROR_FILE_NOT_FOUND) {
        log::info(MODULE_UNINSTALLER, "There was no uninstall entry");
    } else {
        problems.add("could not remove HKCU\\{} (error {})", layout::UNINSTALL_KEY, status);
    }
}

// The protocol belongs to whichever installation registered it last.
void remove_protocol(const fs::path& folder, Problems& problems) {
    const std::string command_key = fmt::format("{}\\shell\\open\\command", layout::PROTOCOL_KEY);
    auto command = registry::get_string_value(platform::utf8_to_utf16(command_key), u"");
    if (!command) {
        problems.add("could not read HKCU\\{} (error {})", command_key, command.error());
        return;
    }
    if (!*command) {
        log::info(MODULE_UNINSTALLER, "There was no `{}` protocol command", layout::URL_SCHEME);
        return;
    }
    const std::string text = platform::utf16_to_utf8(**command);
    if (!names_installed_program(command_program(text), folder)) {
        log::info(MODULE_UNINSTALLER, "Kept the `{}` protocol: it starts {}", layout::URL_SCHEME, text);
        return;
    }
    const registry::Status status = registry::delete_key_tree(platform::utf8_to_utf16(layout::PROTOCOL_KEY));
    if (status == registry::SUCCESS || status == registry::ERROR_FILE_NOT_FOUND) {
        log::info(MODULE_UNINSTALLER, "Removed HKCU\\{}", layout::PROTOCOL_KEY);
    } else {
        problems.add("could not remove HKCU\\{} (error {})", layout::PROTOCOL_KEY, status);
    }
}

// A link the user has pointed elsewhere, or one of another installation,
// is not ours to remove.
void remove_link(const std::expected<fs::path, std::string>& link, const fs::path& folder, Problems& problems) {
    if (!link) {
        log::info(MODULE_UNINSTALLER, "No link to look at: {}", link.error());
        return;
    }
    if (!platform::exists(*link)) {
        return;
    }
    const auto bytes = platform::read_whole_file(*link);
    if (!bytes) {
        problems.add("could not read {}", shown(*link));
        return;
    }
    const auto target = integration::read_link_target(*bytes);
    if (!target || !names_installed_program(*target, folder)) {
        log::info(MODULE_UNINSTALLER, "Kept {}: it opens {}", shown(*link), target.value_or("something else"));
        return;
    }
    remove_listed_file(*link, problems);
}

void remove_links(const fs::path& folder, Problems& problems) {
    auto desktop = integration::desktop_dir();
    remove_link(desktop ? std::expected<fs::path, std::string>(*desktop / platform::path_from_utf8(layout::LINK_NAME))
                        : std::unexpected(desktop.error()),
                folder, problems);
    remove_link(integration::start_menu_link_path(), folder, problems);
}

std::string final_message(const Problems& problems, const std::optional<fs::path>& log) {
    if (problems.empty()) {
        return "Fenwix was removed from your computer.";
    }
    std::string text = "Fenwix could not be removed completely:\n";
    for (const std::string& item : problems.items()) {
        text += fmt::format("\n- {}", item);
    }
    if (log) {
        text += fmt::format("\n\nThe details are in {}.", shown(*log));
    }
    return text;
}

}  // namespace

bool is_silent_switch(std::string_view argument) { return argument == "/S" || argument == "/s"; }

Options parse_arguments(std::span<const std::string_view> arguments) {
    Options options;
    for (std::string_view argument : arguments) {
        if (is_silent_switch(argument)) {
            options.silent = true;
        } else {
            log::warn(MODULE_UNINSTALLER, "Ignored the argument `{}`", argument);
        }
    }
    return options;
}

Services default_services() {
    Services services;
    // A process list that cannot be taken at all hides no running Fenwix.
    services.is_app_running = [] {
        auto running = is_app_running_now();
        if (!running) {
            log::warn(MODULE_UNINSTALLER, "Could not list the running programs, so none counts as Fenwix: {}",
                      running.error());
        }
        return running.value_or(false);
    };
    services.confirm = [](std::string_view question) { return platform::ask_yes_no(CAPTION, question); };
    services.tell_done = [](std::string_view text) { platform::show_info_message_box(CAPTION, text); };
    services.tell_failure = [](std::string_view text) { platform::show_error_message_box(CAPTION, text); };
    services.remove_own_program = &platform::remove_own_program;
    services.log_path = &current_log_path;
    return services;
}

std::string command_program(std::string_view command) {
    const auto start = command.find_first_not_of(" \t");
    if (start == std::string_view::npos) {
        return {};
    }
    command.remove_prefix(start);
    if (command.front() == '"') {
        command.remove_prefix(1);
        return std::string(command.substr(0, command.find('"')));
    }
    return std::string(command.substr(0, command.find_first_of(" \t")));
}

bool names_installed_program(std::string_view target, const fs::path& folder) {
    if (target.empty()) {
        return false;
    }
    return same_place(platform::path_from_utf8(target), folder / platform::path_from_utf8(layout::PROGRAM_NAME));
}

int run_uninstall(const fs::path& program, const Options& options, const Services& services) {
    const fs::path folder = program.parent_path();
    log::info(MODULE_UNINSTALLER, "Uninstalling Fenwix from {}{}", shown(folder), options.silent ? " (silent)" : "");

    if (!options.silent &&
        !services.confirm(fmt::format("Do you want to remove Fenwix and all of its components from {}?",
                                      shown(folder)))) {
        log::info(MODULE_UNINSTALLER, "The user chose not to uninstall");
        return EXIT_CANCELLED;
    }
    if (services.is_app_running()) {
        log::error(MODULE_UNINSTALLER, "{}", APP_RUNNING_MESSAGE);
        if (!options.silent) {
            services.tell_failure(APP_RUNNING_MESSAGE);
        }
        return EXIT_APP_RUNNING;
    }

    Problems problems;
    const auto manifest = load_local_manifest(folder);
    if (manifest) {
        remove_files(program, folder, *manifest, problems, services.file_opened);
    } else {
        problems.add("the list of installed files is missing or damaged, so the files in {} were left as they are "
                     "({})",
                     shown(folder), manifest.error());
    }
    remove_uninstall_entry(problems);
    remove_protocol(folder, problems);
    remove_links(folder, problems);
    if (manifest) {
        if (auto removed = services.remove_own_program(program, folder); removed) {
            log::info(MODULE_UNINSTALLER, "Removing {} and, when empty, {}", shown(program), shown(folder));
        } else {
            problems.add("{}", removed.error());
        }
    }

    const int code = problems.empty() ? EXIT_DONE : EXIT_INCOMPLETE;
    log::info(MODULE_UNINSTALLER, "Uninstall finished with exit code {}", code);
    if (!options.silent) {
        const std::string text = final_message(problems, services.log_path ? services.log_path() : std::nullopt);
        if (problems.empty()) {
            services.tell_done(text);
        } else {
            services.tell_failure(text);
        }
    }
    return code;
}

}  // namespace fenwix::uninstaller
