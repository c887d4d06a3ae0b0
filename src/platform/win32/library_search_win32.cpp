#include <windows.h>

#include <cstddef>

#include "platform/library_search.h"

// The executable's load configuration. Windows 10 (1607) and later resolve the
// program's start-up imports with its DependentLoadFlags, here the system
// folder only; the linker points the load configuration directory at this
// symbol. MinGW-w64's header still has the older layout, which names the
// field Reserved1; its offset is the same. Nothing depends on it alone:
// older systems do not read it, and the start-up imports are known DLLs,
// which the loader maps from the system folder anyway; the rest is
// delay-loaded.
namespace {

constexpr IMAGE_LOAD_CONFIG_DIRECTORY64 load_configuration() {
    IMAGE_LOAD_CONFIG_DIRECTORY64 config{};
    config.Size = sizeof config;
    config.Reserved1 = LOAD_LIBRARY_SEARCH_SYSTEM32;
    return config;
}

}  // namespace

extern "C" constinit const IMAGE_LOAD_CONFIG_DIRECTORY64 _load_config_used = load_configuration();
static_assert(offsetof(IMAGE_LOAD_CONFIG_DIRECTORY64, Reserved1) == 78,
              "DependentLoadFlags sits at offset 78 of the 64-bit load configuration");
static_assert(LOAD_LIBRARY_SEARCH_SYSTEM32 <= 0xFFFF);

namespace fenwix::platform {

std::expected<void, OsError> load_libraries_from_system_folder_only() {
    // Read through a volatile pointer so the compiler keeps the reference
    // that pulls the load configuration's object into the link.
    const volatile IMAGE_LOAD_CONFIG_DIRECTORY64* config = &_load_config_used;
    if (SetDefaultDllDirectories(config->Reserved1) == 0) {
        return std::unexpected(last_os_error());
    }
    return {};
}

}  // namespace fenwix::platform
