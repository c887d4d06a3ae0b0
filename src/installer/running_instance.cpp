#include "installer/running_instance.h"

#include "installer/launch.h"
#include "platform/path_text.h"
#include "platform/process_list.h"
#include "platform/text_case.h"

namespace fenwix {

bool is_app_running(const std::vector<std::optional<std::filesystem::path>>& executables) {
    const std::string expected = platform::to_lower_full(layout::PROGRAM_NAME);
    for (const auto& executable : executables) {
        if (!executable) {
            continue;
        }
        const std::filesystem::path name = executable->filename();
        if (name.empty()) {
            continue;
        }
        if (platform::to_lower_full(platform::display_text(name)) == expected) {
            return true;
        }
    }
    return false;
}

std::expected<bool, std::string> is_app_running_now() {
    auto processes = platform::running_processes();
    if (!processes) {
        return std::unexpected(processes.error().text());
    }
    std::vector<std::optional<std::filesystem::path>> executables;
    for (const auto& process : *processes) {
        executables.push_back(process.executable);
    }
    return is_app_running(executables);
}

}  // namespace fenwix
