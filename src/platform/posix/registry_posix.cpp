// The host keeps HKEY_CURRENT_USER in one regedit export file:
//
//     <RoamingAppData>/fenwix-host-registry/HKEY_CURRENT_USER.reg
//
// that is $XDG_CONFIG_HOME/fenwix-host-registry/HKEY_CURRENT_USER.reg, or
// ~/.config/... without it. Every call reads the file afresh; every change
// writes the whole file under a staging name beside it and renames it over the
// old one, so the file is never seen half-written. A file that does not parse
// is reported as ERROR_BADDB and left untouched: it may hold someone's keys.

#include <cerrno>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "platform/files.h"
#include "platform/known_folders.h"
#include "platform/log.h"
#include "platform/path_text.h"
#include "platform/posix/reg_file.h"
#include "platform/registry.h"
#include "platform/text_encoding.h"

namespace fenwix::platform::registry {
namespace {

namespace fs = std::filesystem;
using host_registry::Hive;

constexpr std::string_view LOG_MODULE = "host_registry";
constexpr const char* REGISTRY_FOLDER = "fenwix-host-registry";
constexpr const char* REGISTRY_FILE = "HKEY_CURRENT_USER.reg";

// One lock for the file and the table of open keys: every change is a
// read-modify-write of the whole file.
std::mutex hive_mutex;
std::map<UserKey::NativeHandle, std::u16string> open_keys;
UserKey::NativeHandle next_handle = 1;

Status status_from_errno(int code) {
    switch (code) {
    case EACCES:
    case EPERM:
    case EROFS: return ERROR_ACCESS_DENIED;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return ERROR_DISK_FULL;
    case ENOMEM: return ERROR_OUTOFMEMORY;
    default: return ERROR_REGISTRY_IO_FAILED;
    }
}

Status report(const fs::path& file, std::string_view doing, const OsError& error) {
    log::warn(LOG_MODULE, "could not {} {}: {}", doing, display_text(file), error.text());
    return status_from_errno(error.code);
}

std::expected<fs::path, Status> registry_file() {
    auto config = known_folder(KnownFolder::RoamingAppData);
    if (!config) {
        log::warn(LOG_MODULE, "no configuration folder to keep the registry in");
        return std::unexpected(ERROR_PATH_NOT_FOUND);
    }
    return *config / REGISTRY_FOLDER / REGISTRY_FILE;
}

std::expected<Hive, Status> load(const fs::path& file) {
    const auto bytes = read_whole_file(file);
    if (!bytes) {
        if (bytes.error().code == ENOENT) {
            return Hive{};
        }
        return std::unexpected(report(file, "read", bytes.error()));
    }
    auto hive = host_registry::parse_reg_file(*bytes);
    if (!hive) {
        const auto& error = hive.error();
        if (error.line == 0) {
            log::warn(LOG_MODULE, "{} is damaged and left as it is: {}", display_text(file), error.reason);
        } else {
            log::warn(LOG_MODULE, "{} is damaged and left as it is: line {}: {}", display_text(file), error.line,
                      error.reason);
        }
        return std::unexpected(ERROR_BADDB);
    }
    return std::move(*hive);
}

Status store(const fs::path& file, const Hive& hive) {
    if (auto made = platform::create_directories(file.parent_path()); !made) {
        return report(file.parent_path(), "create", made.error());
    }
    const fs::path staging = fs::path(file.native() + ".staging");
    const auto written = [&]() -> std::expected<void, OsError> {
        auto out = File::create_replacing(staging);
        if (!out) {
            return std::unexpected(out.error());
        }
        if (auto ok = out->write_all(host_registry::format_reg_file(hive)); !ok) {
            return ok;
        }
        if (auto ok = out->sync_to_device(); !ok) {
            return ok;
        }
        out->close();
        return rename_replacing(staging, file);
    }();
    if (!written) {
        (void)remove_file(staging);
        return report(file, "write", written.error());
    }
    return SUCCESS;
}

// The registry file and the hive it holds now. The caller holds hive_mutex
// from here until it has stored its change.
struct StoredHive {
    fs::path file;
    Hive hive;
};

std::expected<StoredHive, Status> load_stored_hive() {
    auto file = registry_file();
    if (!file) {
        return std::unexpected(file.error());
    }
    auto hive = load(*file);
    if (!hive) {
        return std::unexpected(hive.error());
    }
    return StoredHive{std::move(*file), std::move(*hive)};
}

// Applies `change` to the key behind `handle` and writes the file.
template <typename Change>
Status change_value(const UserKey& key, std::u16string_view name, Change&& change) {
    if (!host_registry::is_representable_name(name)) {
        return ERROR_INVALID_PARAMETER;
    }
    std::lock_guard lock(hive_mutex);
    const auto open = open_keys.find(key.native_handle());
    if (open == open_keys.end()) {
        return ERROR_INVALID_HANDLE;
    }
    auto stored = load_stored_hive();
    if (!stored) {
        return stored.error();
    }
    host_registry::Key* target = stored->hive.find(open->second);
    if (target == nullptr) {
        return ERROR_KEY_DELETED;
    }
    Hive::set(*target, host_registry::Value{std::u16string(name), change()});
    return store(stored->file, stored->hive);
}

}  // namespace

void UserKey::close() {
    if (handle_ != invalid_handle) {
        std::lock_guard lock(hive_mutex);
        open_keys.erase(handle_);
        handle_ = invalid_handle;
    }
}

std::expected<UserKey, Status> create_user_key(std::u16string_view subkey) {
    // Windows refuses a path that starts with a backslash and tolerates one at the end.
    if (!subkey.empty() && subkey.back() == u'\\') {
        subkey.remove_suffix(1);
    }
    if ((!subkey.empty() && subkey.front() == u'\\') || subkey.find(u"\\\\") != std::u16string_view::npos) {
        return std::unexpected(ERROR_BAD_PATHNAME);
    }
    if (!host_registry::is_representable_name(subkey)) {
        return std::unexpected(ERROR_INVALID_PARAMETER);
    }
    std::lock_guard lock(hive_mutex);
    auto stored = load_stored_hive();
    if (!stored) {
        return std::unexpected(stored.error());
    }
    if (stored->hive.add_with_parents(subkey)) {
        if (const Status status = store(stored->file, stored->hive); status != SUCCESS) {
            return std::unexpected(status);
        }
    }
    const UserKey::NativeHandle handle = next_handle++;
    open_keys.emplace(handle, stored->hive.find(subkey)->path);
    return UserKey(handle);
}

Status set_string_value(const UserKey& key, std::u16string_view name, std::u16string_view text) {
    // The data's byte count, terminator included, is a 32-bit number.
    if (text.size() >= 0x7FFFFFFFu) {
        return ERROR_INVALID_PARAMETER;
    }
    return change_value(key, name, [&] { return std::u16string(text); });
}

Status set_dword_value(const UserKey& key, std::u16string_view name, std::uint32_t number) {
    return change_value(key, name, [&] { return number; });
}

std::expected<std::optional<std::u16string>, Status> get_string_value(std::u16string_view subkey,
                                                                      std::u16string_view name) {
    std::lock_guard lock(hive_mutex);
    auto stored = load_stored_hive();
    if (!stored) {
        return std::unexpected(stored.error());
    }
    const host_registry::Key* key = stored->hive.find(subkey);
    const host_registry::Value* value = key ? Hive::value(*key, name) : nullptr;
    if (value == nullptr) {
        return std::nullopt;
    }
    if (const auto* text = std::get_if<std::u16string>(&value->data)) {
        return *text;
    }
    return std::unexpected(ERROR_UNSUPPORTED_TYPE);
}

Status delete_key_tree(std::u16string_view subkey) {
    // The hive's root is no key anyone may delete.
    if (subkey.empty()) {
        return ERROR_ACCESS_DENIED;
    }
    std::lock_guard lock(hive_mutex);
    auto stored = load_stored_hive();
    if (!stored) {
        return stored.error();
    }
    if (!stored->hive.erase_tree(subkey)) {
        return ERROR_FILE_NOT_FOUND;
    }
    return store(stored->file, stored->hive);
}

}  // namespace fenwix::platform::registry
