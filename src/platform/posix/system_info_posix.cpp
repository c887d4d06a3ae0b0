#include <sys/utsname.h>

#include <array>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/system_info.h"

namespace fenwix::platform {
namespace {

constexpr std::string_view build_architecture() {
#if defined(__x86_64__)
    return "x86_64";
#elif defined(__aarch64__)
    return "arm64";
#elif defined(__i386__)
    return "x86";
#elif defined(__arm__)
    return "arm";
#else
    return "x86_64";
#endif
}

std::string architecture_name(std::string_view machine) {
    if (machine == "x86_64" || machine == "amd64") {
        return "x86_64";
    }
    if (machine == "i386" || machine == "i486" || machine == "i586" || machine == "i686") {
        return "x86";
    }
    if (machine == "aarch64" || machine == "arm64") {
        return "arm64";
    }
    if (machine.starts_with("arm")) {
        return "arm";
    }
    if (machine == "ia64") {
        return "ia64";
    }
    if (machine.starts_with("mips")) {
        return "mips";
    }
    if (machine == "alpha") {
        return "alpha";
    }
    if (machine.starts_with("ppc") || machine.starts_with("powerpc")) {
        return "powerpc";
    }
    return std::string(build_architecture());
}

std::optional<std::string> pretty_name() {
    std::ifstream in("/etc/os-release");
    std::string line;
    while (std::getline(in, line)) {
        if (!line.starts_with("PRETTY_NAME=")) {
            continue;
        }
        std::string value = line.substr(12);
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
            value = value.substr(1, value.size() - 2);
        }
        if (!value.empty()) {
            return value;
        }
    }
    return std::nullopt;
}

}  // namespace

SystemInfo system_info() {
    SystemInfo info;
    info.os_long_name = pretty_name();
    utsname names{};
    if (::uname(&names) == 0) {
        info.kernel_version = std::string(names.release);
        info.architecture = architecture_name(names.machine);
    } else {
        info.architecture = std::string(build_architecture());
    }
    return info;
}

}  // namespace fenwix::platform
