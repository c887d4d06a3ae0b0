#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace fenwix::test {

// Points HOME and the XDG base folders at a fresh temporary home for the
// lifetime of the object, so known folders, the host registry, shortcuts and
// the one-setup-at-a-time lock land there. The previous values come back afterwards.
class HostHome {
public:
    HostHome() {
        set("HOME", dir_.path());
        set("XDG_CONFIG_HOME", dir_ / ".config");
        set("XDG_DATA_HOME", dir_ / ".local/share");
        set("XDG_RUNTIME_DIR", dir_.path());
    }
    HostHome(const HostHome&) = delete;
    HostHome& operator=(const HostHome&) = delete;
    ~HostHome() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second) {
                ::setenv(it->first.c_str(), it->second->c_str(), 1);
            } else {
                ::unsetenv(it->first.c_str());
            }
        }
    }

    const std::filesystem::path& path() const { return dir_.path(); }
    std::filesystem::path operator/(const std::filesystem::path& child) const { return dir_ / child; }

    // Where the host keeps HKEY_CURRENT_USER, as its documentation says.
    std::filesystem::path registry_file() const {
        return dir_ / ".config/fenwix-host-registry/HKEY_CURRENT_USER.reg";
    }

private:
    void set(const char* name, const std::filesystem::path& value) {
        const char* old = std::getenv(name);
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        ::setenv(name, value.c_str(), 1);
    }

    TempDir dir_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace fenwix::test
