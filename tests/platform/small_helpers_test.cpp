// The helpers every layer shares: hexadecimal text, ASCII case comparison and
// reading a whole file. Both builds run them.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/text_case.h"
#include "platform/text_encoding.h"
#include "support/file_text.h"
#include "support/temp_dir.h"

namespace fenwix::platform {
namespace {

TEST(HexText, TwoLowerCaseDigitsPerByteInOrder) {
    EXPECT_EQ(hex_text({}), "");
    const std::vector<std::uint8_t> bytes = {0x00, 0x09, 0x0A, 0x0F, 0x10, 0x7F, 0xA0, 0xF0, 0xFF};
    EXPECT_EQ(hex_text(bytes), "00090a0f107fa0f0ff");
    EXPECT_EQ(hex_digit(0xAB), 'b');  // only the low four bits count
    EXPECT_EQ(hex_digit(0x0C, HexLetters::Upper), 'C');
    EXPECT_EQ(hex_digit(9, HexLetters::Upper), '9');
}

TEST(AsciiCase, OnlyTheLettersAToZMatchTheirOtherCase) {
    struct Case {
        std::string_view a, b;
        bool equal;
    };
    const Case cases[] = {
        {"", "", true},
        {"Content-Length", "content-length", true},
        {"C:", "c:", true},
        {"FENWIX", "fenwix", true},
        {"fenwix", "fenwi", false},
        {"fenwix", "fenwiy", false},
        // Neighbours that differ by the case bit but are not letters.
        {"@", "`", false},
        {"[", "{", false},
        {"^", "~", false},
        // Beyond ASCII nothing is folded: É and é stay apart.
        {"\xC3\x89", "\xC3\xA9", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(equals_ignoring_ascii_case(c.a, c.b), c.equal) << c.a << " / " << c.b;
        EXPECT_EQ(equals_ignoring_ascii_case(c.b, c.a), c.equal) << c.b << " / " << c.a;
    }
    EXPECT_TRUE(equals_ignoring_ascii_case(u"Software\\Classes", u"SOFTWARE\\classes"));
    EXPECT_FALSE(equals_ignoring_ascii_case(u"\u00c9", u"\u00e9"));
    EXPECT_FALSE(equals_ignoring_ascii_case(u"\u0100", u"\u0120"));  // the case bit above the low byte
}

TEST(ReadWholeFile, ReturnsEveryByteOrTheSystemsError) {
    test::TempDir dir;
    std::string bytes;
    for (int i = 0; i < 40'000; ++i) {  // more than one read's buffer, NUL bytes included
        bytes += static_cast<char>(i * 7 % 256);
    }
    test::write_file(dir / "data.bin", bytes);
    test::write_file(dir / "empty", "");

    EXPECT_EQ(read_whole_file(dir / "data.bin"), bytes);
    EXPECT_EQ(read_whole_file(dir / "empty"), "");
    const auto missing = read_whole_file(dir / "missing");
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().code, 2);  // ENOENT and ERROR_FILE_NOT_FOUND alike
}

}  // namespace
}  // namespace fenwix::platform
