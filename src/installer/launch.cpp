#include "installer/launch.h"

#include <optional>

#include "installer/product.h"
#include "platform/log.h"
#include "platform/path_text.h"
#include "platform/shell_launch.h"

namespace fenwix {

std::filesystem::path installed_program_path(std::string_view install_path) {
    return platform::path_from_utf8(install_path) / INSTALLED_EXE_NAME;
}

std::expected<void, std::string> launch_elevated(const std::filesystem::path& program) {
    std::optional<std::filesystem::path> folder;
    if (program.has_parent_path()) {
        folder = program.parent_path();
    }
    return platform::shell_launch_elevated(program, folder);
}

void launch_installed_program(std::string_view install_path) {
    const std::filesystem::path program = installed_program_path(install_path);
    log::info(MODULE_MAIN, "Launching {}", platform::display_text(program));
    if (auto launched = launch_elevated(program); !launched) {
        log::error(MODULE_MAIN, "Failed to launch Fenwix: {}", launched.error());
    }
}

}  // namespace fenwix
