#include "platform/files.h"

namespace fenwix::platform {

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
