#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <optional>

#include "installer/network.h"
#include "installer/installer_window.h"
#include "platform/volumes.h"

namespace fenwix {

// "Fenwix Engine", "Fenwix Updater" or "Fenwix Core", by what the lower-cased
// path contains ("engine" wins over "updater").
std::string component_name(std::string_view path);

// "{} B" below 1 KiB, otherwise one decimal and KB, MB or GB in binary units.
std::string format_size(std::uint64_t bytes);

// The prefetched plan, or why there is none, into the Preview page's figures.
void apply_install_plan(InstallerWindow& window, const std::expected<InstallPlan, std::string>& plan);

// available-space for the folder in install-path.
void refresh_available_space(InstallerWindow& window, const std::vector<platform::Volume>& volumes);

}  // namespace fenwix
