#include <sys/statvfs.h>

#include "platform/files.h"
#include "platform/posix/mountinfo.h"
#include "platform/volumes.h"

namespace fenwix::platform {
namespace host_volumes {
namespace {

std::string unescape(std::string_view field) {
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        const auto is_octal = [](char c) { return c >= '0' && c <= '7'; };
        if (field[i] == '\\' && i + 3 < field.size() && is_octal(field[i + 1]) && is_octal(field[i + 2]) &&
            is_octal(field[i + 3])) {
            out += static_cast<char>(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) | (field[i + 3] - '0'));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

}  // namespace

std::vector<std::string> mount_points(std::string_view mountinfo) {
    std::vector<std::string> points;
    while (!mountinfo.empty()) {
        const auto end = mountinfo.find('\n');
        std::string_view line = mountinfo.substr(0, end);
        mountinfo = end == std::string_view::npos ? std::string_view{} : mountinfo.substr(end + 1);
        // Fields are separated by single spaces; spaces inside one are escaped.
        for (int skip = 0; skip < 4 && !line.empty(); ++skip) {
            const auto space = line.find(' ');
            line = space == std::string_view::npos ? std::string_view{} : line.substr(space + 1);
        }
        const std::string_view point = line.substr(0, line.find(' '));
        if (!point.empty()) {
            points.push_back(unescape(point));
        }
    }
    return points;
}

}  // namespace host_volumes

std::expected<std::vector<Volume>, OsError> mounted_volumes() {
    const auto text = read_whole_file("/proc/self/mountinfo");
    if (!text) {
        return std::unexpected(text.error());
    }
    std::vector<Volume> volumes;
    for (const std::string& point : host_volumes::mount_points(*text)) {
        // A mount that cannot be asked (no permission, a dead network share)
        // is left out rather than shown as full.
        struct statvfs info {};
        if (::statvfs(point.c_str(), &info) == 0) {
            volumes.push_back(Volume{point, static_cast<std::uint64_t>(info.f_bfree) * info.f_frsize});
        }
    }
    return volumes;
}

std::expected<std::uint64_t, OsError> free_bytes_of(const std::filesystem::path& folder) {
    struct statvfs info {};
    if (::statvfs(folder.c_str(), &info) != 0) {
        return std::unexpected(last_os_error());
    }
    return static_cast<std::uint64_t>(info.f_bfree) * info.f_frsize;
}

}  // namespace fenwix::platform
