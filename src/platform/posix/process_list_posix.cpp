#include <cctype>
#include <system_error>

#include "platform/process_list.h"

namespace fenwix::platform {

std::vector<std::optional<std::filesystem::path>> running_executables() {
    std::vector<std::optional<std::filesystem::path>> executables;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || !std::isdigit(static_cast<unsigned char>(name.front()))) {
            continue;
        }
        std::error_code link_error;
        auto target = std::filesystem::read_symlink(entry.path() / "exe", link_error);
        if (link_error || target.empty()) {
            executables.emplace_back(std::nullopt);
        } else {
            executables.emplace_back(std::move(target));
        }
    }
    return executables;
}

}  // namespace fenwix::platform
