#include "integration/shortcuts.h"

#include <fmt/format.h>

#include "integration/shell_link.h"
#include "platform/files.h"
#include "platform/known_folders.h"
#include "platform/log.h"
#include "platform/path_text.h"

namespace fenwix::integration {

namespace fs = std::filesystem;

std::expected<void, std::string> create_shortcut(const fs::path& target, const fs::path& link) {
    if (link.has_parent_path()) {
        if (auto made = platform::create_directories(link.parent_path()); !made) {
            return std::unexpected(fmt::format("failed to create {}: {}", platform::display_text(link.parent_path()),
                                               made.error().text()));
        }
    }
    auto shortcut = ShellLink::to_target(target);
    if (!shortcut) {
        return std::unexpected(shortcut.error());
    }
    shortcut->set_name(DEFAULT_SHORTCUT_NAME);
    if (target.has_parent_path()) {
        if (auto folder = platform::exact_text(target.parent_path())) {
            shortcut->set_working_dir(*folder);
        }
    }
    if (auto written = shortcut->write(link); !written) {
        return written;
    }
    log::info(MODULE_DESKTOP_ENTRY, "Created {}", platform::display_text(link));
    return {};
}

std::expected<fs::path, std::string> desktop_dir() {
    auto folder = platform::known_folder(platform::KnownFolder::Desktop);
    if (!folder) {
        return std::unexpected(std::string("could not find the desktop directory"));
    }
    return *folder;
}

std::expected<fs::path, std::string> start_menu_link_path() {
    auto roaming = platform::known_folder(platform::KnownFolder::RoamingAppData);
    if (!roaming) {
        return std::unexpected(std::string("could not find the AppData directory"));
    }
    return *roaming / platform::path_from_utf8(layout::START_MENU_FOLDER) / platform::path_from_utf8(layout::LINK_NAME);
}

std::expected<void, std::string> create_desktop_shortcut(const fs::path& target) {
    auto folder = desktop_dir();
    if (!folder) {
        return std::unexpected(folder.error());
    }
    return create_shortcut(target, *folder / platform::path_from_utf8(layout::LINK_NAME));
}

std::expected<void, std::string> add_start_menu_entry(const fs::path& target) {
    auto link = start_menu_link_path();
    if (!link) {
        return std::unexpected(link.error());
    }
    return create_shortcut(target, *link);
}

}  // namespace fenwix::integration
