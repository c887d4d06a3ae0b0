#include "manifest/file_digest.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "support/file_text.h"
#include "support/temp_dir.h"
#include "support/host_kind.h"

namespace fenwix {
namespace {

// Bytes that differ from block to block, so a block read twice or skipped
// changes the digest.
std::string patterned(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>((i * 131 + i / 251) & 0xFF);
    }
    return bytes;
}

struct DigestCase {
    std::string content;
    const char* digest;  // from FIPS 180-4's examples or sha256sum
};

TEST(Sha256File, KnownDigestsAroundTheBlockSize) {
    const DigestCase cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        // One full block, then an empty read.
        {patterned(65'536), "99f0c779ad3a142d2de86a0f53a6165fc22fa5ddbc350dd992104d11efb13d7d"},
        {patterned(65'537), "9b3de78273de9671d963791a559b0779b5ed21b5f5e35f9db94699b8570b3cd6"},
        {patterned(3 * 65'536 - 7), "b819b9007a578ea6ba7441fb105d3485a947177b9461032df432eb13878d0659"},
    };
    test::TempDir dir;
    for (const DigestCase& c : cases) {
        const auto path = dir / "file.bin";
        test::write_file(path, c.content);
        EXPECT_EQ(sha256_file(path), c.digest) << c.content.size() << " bytes";
    }
}

TEST(Sha256File, OsErrorsComeBackAsReported) {
    test::TempDir dir;
    const auto missing = sha256_file(dir / "missing.bin");
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().code, 2);  // ENOENT and ERROR_FILE_NOT_FOUND alike
    EXPECT_TRUE(missing.error().text().ends_with(" (os error 2)")) << missing.error().text();

    // A folder cannot be read as a file: the error is returned, not a digest of nothing.
    const auto folder = sha256_file(dir.path());
    ASSERT_FALSE(folder.has_value());
    if (test::posix_host) {
        EXPECT_EQ(folder.error().code, EISDIR);
    }
}

}  // namespace
}  // namespace fenwix
