#include "installer/uninstall_entry.h"

#include <limits>
#include <variant>

#include <fmt/format.h>

#include "installer/launch.h"

namespace fenwix {

std::uint32_t estimated_size_kib(std::uint64_t total_bytes) {
    const std::uint64_t kib = total_bytes / 1024;
    constexpr std::uint64_t largest = std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(kib > largest ? largest : kib);
}

std::string join_folder_text(std::string_view folder, std::string_view file_name) {
    const bool ends_with_separator = !folder.empty() && (folder.back() == '\\' || folder.back() == '/');
    return fmt::format("{}{}{}", folder, ends_with_separator ? "" : "\\", file_name);
}

std::vector<RegistryValue> uninstall_entry_values(std::string_view install_folder, std::string_view version,
                                                  std::uint64_t total_bytes) {
    return {
        {"DisplayName", std::string("Fenwix")},
        {"DisplayVersion", std::string(version)},
        {"Publisher", std::string("Fenwix")},
        {"InstallLocation", std::string(install_folder)},
        {"DisplayIcon", join_folder_text(install_folder, layout::PROGRAM_NAME)},
        {"UninstallString", fmt::format("\"{}\"", join_folder_text(install_folder, layout::UNINSTALLER_NAME))},
        {"EstimatedSize", estimated_size_kib(total_bytes)},
        {"NoModify", std::uint32_t{1}},
        {"NoRepair", std::uint32_t{1}},
    };
}

std::expected<void, std::string> write_uninstall_entry(const std::vector<RegistryValue>& values) {
    // The key closes when it goes out of scope, after a failure too.
    auto key = integration::create_user_key(layout::UNINSTALL_KEY);
    if (!key) {
        return std::unexpected(key.error());
    }
    for (const RegistryValue& value : values) {
        std::expected<void, std::string> written;
        if (const auto* text = std::get_if<std::string>(&value.data)) {
            if (!integration::reg_sz_fits(integration::reg_sz_units(*text))) {
                return std::unexpected(fmt::format("value `{}` is too large for the registry", value.name));
            }
            written = integration::set_string_value(*key, value.name, *text);
        } else {
            written = integration::set_dword_value(*key, value.name, std::get<std::uint32_t>(value.data));
        }
        if (!written) {
            return written;
        }
    }
    return {};
}

}  // namespace fenwix
