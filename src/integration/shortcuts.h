#pragma once

// Shortcuts to the installed program on the desktop and in the Start Menu.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "product/installation_layout.h"

namespace fenwix::integration {

inline constexpr std::string_view MODULE_DESKTOP_ENTRY = "shared::desktop_entry";
inline constexpr std::string_view DEFAULT_SHORTCUT_NAME = "Fenwix";

// Writes `link` to `target`, replacing an existing link and creating the
// link's folder when it is missing. The link is named "Fenwix" and the
// program starts in the target's folder.
std::expected<void, std::string> create_shortcut(const std::filesystem::path& target,
                                                 const std::filesystem::path& link);

std::expected<std::filesystem::path, std::string> desktop_dir();
// <RoamingAppData>\Microsoft\Windows\Start Menu\Programs\Fenwix.lnk
std::expected<std::filesystem::path, std::string> start_menu_link_path();

// The caller turns a failure into a warning.
std::expected<void, std::string> create_desktop_shortcut(const std::filesystem::path& target);

// The caller only logs a failure: a missing Start Menu entry is no reason to
// tell the user anything.
std::expected<void, std::string> add_start_menu_entry(const std::filesystem::path& target);

}  // namespace fenwix::integration
