#include "platform/files.h"

#include <condition_variable>
#include <mutex>
#include <set>

namespace fenwix::platform {
namespace {

struct ForbiddenNames {
    std::mutex mutex;
    std::condition_variable changed;
    std::set<std::filesystem::path> names;
    int creating = 0;
};

// Never destroyed: threads may wait on it until the process ends.
ForbiddenNames& forbidden_names() {
    static ForbiddenNames* const names = new ForbiddenNames;
    return *names;
}

}  // namespace

std::expected<File, OsError> File::create_replacing(const std::filesystem::path& path) {
    ForbiddenNames& forbidden = forbidden_names();
    {
        std::unique_lock lock(forbidden.mutex);
        forbidden.changed.wait(lock, [&] { return !forbidden.names.contains(path); });
        ++forbidden.creating;
    }
    auto file = create_replacing_now(path);
    {
        std::lock_guard lock(forbidden.mutex);
        --forbidden.creating;
    }
    forbidden.changed.notify_all();
    return file;
}

void forbid_creating(const std::vector<std::filesystem::path>& paths) {
    ForbiddenNames& forbidden = forbidden_names();
    std::unique_lock lock(forbidden.mutex);
    forbidden.names.insert(paths.begin(), paths.end());
    forbidden.changed.wait(lock, [&] { return forbidden.creating == 0; });
}

std::expected<std::string, OsError> read_whole_file(const std::filesystem::path& path) {
    auto file = File::open_read(path);
    if (!file) {
        return std::unexpected(file.error());
    }
    std::string bytes;
    std::byte buffer[16384];
    for (;;) {
        auto got = file->read(buffer);
        if (!got) {
            return std::unexpected(got.error());
        }
        if (*got == 0) {
            return bytes;
        }
        bytes.append(reinterpret_cast<const char*>(buffer), *got);
    }
}

}  // namespace fenwix::platform
