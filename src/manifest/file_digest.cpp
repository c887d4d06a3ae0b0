#include "manifest/file_digest.h"

#include <cstddef>
#include <vector>

#include "platform/files.h"
#include "platform/sha256.h"
#include "platform/text_encoding.h"

namespace fenwix {
namespace {

constexpr std::size_t BLOCK_SIZE = 65'536;

template <typename Readable>
std::expected<std::string, platform::OsError> digest_of(Readable& file) {
    platform::Sha256 digest;
    std::vector<std::byte> block(BLOCK_SIZE);
    for (;;) {
        const auto got = file.read(block);
        if (!got) {
            return std::unexpected(got.error());
        }
        if (*got == 0) {
            break;
        }
        digest.update(std::span(block).first(*got));
    }
    return platform::hex_text(digest.finish());
}

}  // namespace

std::expected<std::string, platform::OsError> sha256_file(const std::filesystem::path& path) {
    auto file = platform::File::open_read(path);
    if (!file) {
        return std::unexpected(file.error());
    }
    return sha256_of(*file);
}

std::expected<std::string, platform::OsError> sha256_of(platform::File& file) { return digest_of(file); }

std::expected<std::string, platform::OsError> sha256_of(platform::HeldFile& file) { return digest_of(file); }

}  // namespace fenwix
