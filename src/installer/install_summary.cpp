#include "installer/install_summary.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "installer/log_modules.h"
#include "platform/log.h"
#include "platform/path_text.h"
#include "platform/text_case.h"

namespace fenwix {
namespace {

std::uint64_t total_of(const InstallPlan& plan) {
    std::uint64_t total = 0;
    for (const auto& [path, size] : plan.sizes) {
        total += size;
    }
    return total;
}

}  // namespace

std::string component_name(std::string_view path) {
    const std::string lower = platform::to_lower_full(path);
    if (lower.find("engine") != std::string::npos) {
        return "Fenwix Engine";
    }
    if (lower.find("updater") != std::string::npos) {
        return "Fenwix Updater";
    }
    return "Fenwix Core";
}

std::string format_size(std::uint64_t bytes) {
    constexpr std::uint64_t kib = 1024;
    if (bytes < kib) {
        return fmt::format("{} B", bytes);
    }
    // fmt rounds the double correctly, ties to even, like printf's %.1f.
    const double value = static_cast<double>(bytes);
    if (bytes < kib * kib) {
        return fmt::format("{:.1f} KB", value / 1024.0);
    }
    if (bytes < kib * kib * kib) {
        return fmt::format("{:.1f} MB", value / 1048576.0);
    }
    return fmt::format("{:.1f} GB", value / 1073741824.0);
}

void apply_install_plan(InstallerWindow& window, const std::expected<InstallPlan, std::string>& plan) {
    if (!plan) {
        log::error(MODULE_INSTALL, "Could not fetch the install manifest: {}", plan.error());
        window.set_total_size("Unknown");
        window.set_required_space("Unknown");
        return;
    }
    const std::uint64_t total = total_of(*plan);
    log::info(MODULE_INSTALL, "Manifest {} lists {} file(s), {} total", plan->version, plan->files.size(),
              format_size(total));

    struct Component {
        std::string name;
        std::uint64_t bytes = 0;
    };
    std::vector<Component> components;
    for (const FileEntry& entry : plan->files) {
        const std::string name = component_name(entry.path);
        const auto size = plan->sizes.find(entry.path);
        const std::uint64_t bytes = size == plan->sizes.end() ? 0 : size->second;
        auto existing = std::ranges::find(components, name, &Component::name);
        if (existing == components.end()) {
            components.push_back({name, bytes});
        } else {
            existing->bytes += bytes;
        }
    }
    std::vector<ComponentRow> rows;
    for (const Component& component : components) {
        rows.push_back({component.name, format_size(component.bytes)});
    }
    window.set_component_rows(std::move(rows));
    window.set_total_size(format_size(total));
    window.set_required_space(format_size(total));
}

void refresh_available_space(InstallerWindow& window, const std::vector<platform::Volume>& volumes) {
    const std::filesystem::path folder = platform::path_from_utf8(window.install_path());
    const auto volume = folder.is_absolute() ? platform::volume_of(folder, volumes) : std::nullopt;
    window.set_available_space(volume ? format_size(volume->free_bytes) : "Unknown");
}

}  // namespace fenwix
