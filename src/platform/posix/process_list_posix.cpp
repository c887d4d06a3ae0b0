#include <dirent.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "platform/process_list.h"

namespace fenwix::platform {

std::expected<std::vector<RunningProcess>, OsError> running_processes() {
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) {
        return std::unexpected(last_os_error());
    }
    std::vector<RunningProcess> processes;
    while (const dirent* entry = ::readdir(proc)) {
        const std::string name = entry->d_name;
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        RunningProcess process{std::stoul(name), std::nullopt};
        // Another user's process refuses the link, a kernel thread or a zombie
        // has none: such processes have no path, as on Windows.
        std::error_code ec;
        auto path = std::filesystem::read_symlink("/proc/" + name + "/exe", ec);
        if (!ec && !path.empty()) {
            process.executable = std::move(path);
        }
        processes.push_back(std::move(process));
    }
    ::closedir(proc);
    return processes;
}

}  // namespace fenwix::platform
