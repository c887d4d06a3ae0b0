#include "installer/install_summary.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "installer/product.h"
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

bool same_component(const std::filesystem::path& a, const std::filesystem::path& b, bool is_root_name) {
    if (!is_root_name) {
        return a == b;
    }
    // Drive letters compare without regard to case.
    return platform::equals_ignoring_ascii_case(platform::display_text(a), platform::display_text(b));
}

bool is_component_prefix(const std::filesystem::path& mount_point, const std::filesystem::path& folder) {
    auto m = mount_point.begin();
    auto f = folder.begin();
    for (; m != mount_point.end(); ++m, ++f) {
        if (m->empty()) {
            continue;  // the empty last element of a mount point written with a trailing separator
        }
        if (f == folder.end()) {
            return false;
        }
        const bool root_name = m == mount_point.begin() && mount_point.has_root_name();
        if (!same_component(*m, *f, root_name)) {
            return false;
        }
    }
    return true;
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

std::optional<platform::Volume> volume_of(const std::filesystem::path& folder, const std::vector<platform::Volume>& volumes) {
    std::optional<platform::Volume> chosen;
    std::size_t chosen_length = 0;
    for (const platform::Volume& volume : volumes) {
        if (!is_component_prefix(volume.mount_point, folder)) {
            continue;
        }
        const std::size_t length = volume.mount_point.native().size();
        if (!chosen || length >= chosen_length) {
            chosen = volume;
            chosen_length = length;
        }
    }
    return chosen;
}

void refresh_available_space(InstallerWindow& window, const std::vector<platform::Volume>& volumes) {
    const std::filesystem::path folder = platform::path_from_utf8(window.install_path());
    const auto volume = folder.is_absolute() ? volume_of(folder, volumes) : std::nullopt;
    window.set_available_space(volume ? format_size(volume->free_bytes) : "Unknown");
}

}  // namespace fenwix
