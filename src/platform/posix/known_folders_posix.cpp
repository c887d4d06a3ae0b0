#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/known_folders.h"

namespace fenwix::platform {
namespace {

std::optional<std::filesystem::path> home_dir() {
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
        return std::filesystem::path(home);
    }
    if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr &&
                                                       entry->pw_dir[0] == '/') {
        return std::filesystem::path(entry->pw_dir);
    }
    return std::nullopt;
}

// XDG base directories must be absolute; a relative value is ignored.
std::optional<std::filesystem::path> xdg_dir(const char* variable, const char* fallback_below_home) {
    if (const char* value = std::getenv(variable); value != nullptr && value[0] == '/') {
        return std::filesystem::path(value);
    }
    auto home = home_dir();
    if (!home) {
        return std::nullopt;
    }
    return *home / fallback_below_home;
}

// XDG_DESKTOP_DIR from user-dirs.dirs: a line such as XDG_DESKTOP_DIR="$HOME/Desktop".
std::optional<std::filesystem::path> user_dirs_desktop(const std::filesystem::path& home) {
    auto config = xdg_dir("XDG_CONFIG_HOME", ".config");
    if (!config) {
        return std::nullopt;
    }
    std::ifstream in(*config / "user-dirs.dirs");
    std::string line;
    const std::string key = "XDG_DESKTOP_DIR=\"";
    while (std::getline(in, line)) {
        if (line.rfind(key, 0) != 0 || line.size() < key.size() + 1 || line.back() != '"') {
            continue;
        }
        std::string value = line.substr(key.size(), line.size() - key.size() - 1);
        if (value.rfind("$HOME", 0) == 0) {
            return std::filesystem::path(home.string() + value.substr(5));
        }
        if (!value.empty() && value[0] == '/') {
            return std::filesystem::path(value);
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::filesystem::path> known_folder(KnownFolder folder) {
    switch (folder) {
    case KnownFolder::LocalAppData:
        return xdg_dir("XDG_DATA_HOME", ".local/share");
    case KnownFolder::RoamingAppData:
        return xdg_dir("XDG_CONFIG_HOME", ".config");
    case KnownFolder::Desktop: {
        auto home = home_dir();
        if (!home) {
            return std::nullopt;
        }
        if (auto desktop = user_dirs_desktop(*home)) {
            return desktop;
        }
        return *home / "Desktop";
    }
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> temporary_folder() {
    if (const char* value = std::getenv("TMPDIR"); value != nullptr && value[0] == '/') {
        return std::filesystem::path(value);
    }
    return std::filesystem::path("/tmp");
}

}  // namespace fenwix::platform
