#include <unistd.h>

#include <system_error>

#include "platform/process_info.h"

namespace fenwix::platform {

std::optional<std::filesystem::path> executable_path() {
    std::error_code ec;
    auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || path.empty()) {
        return std::nullopt;
    }
    return path;
}

unsigned long current_process_id() { return static_cast<unsigned long>(::getpid()); }

}  // namespace fenwix::platform
