#pragma once

#include <optional>
#include <string>

namespace fenwix::platform {

struct SystemInfo {
    std::optional<std::string> os_long_name;
    std::optional<std::string> kernel_version;
    // One of "x86", "x86_64", "ia32", "arm", "arm64", "ia64", "mips", "alpha",
    // "alpha64", "powerpc"; the build's own architecture for anything else.
    std::string architecture;
};

SystemInfo system_info();

}  // namespace fenwix::platform
