#include "platform/text_case.h"

#include <gtest/gtest.h>

#include <string>

namespace fenwix::platform {
namespace {

struct LowerCase {
    const char* input;
    const char* lower;
};

TEST(ToLowerFull, FullDefaultMappingInTheRootLocale) {
    const LowerCase cases[] = {
        {"", ""},
        {"Bin/App.DLL", "bin/app.dll"},
        {"STRASSE", "strasse"},
        {"Stra\xC3\x9F" "e", "stra\xC3\x9F" "e"},              // ß stays; no case folding
        {"\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82"},  // ΟΔΟΣ -> οδος, final ς
        {"\xCE\xA3\xCE\x91", "\xCF\x83\xCE\xB1"},              // ΣΑ -> σα, Σ not final
        {"\xCE\x9F\xCE\xA3/x", "\xCE\xBF\xCF\x82/x"},          // a slash ends the word
        {"\xC4\xB0", "i\xCC\x87"},                              // İ -> i + combining dot (full mapping)
        {"I", "i"},                                             // root locale: no Turkish dotless ı
        {"\xE2\x84\xAA", "k"},                                  // KELVIN SIGN
        {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"},               // DESERET CAPITAL LONG I, outside the BMP
    };
    for (const LowerCase& c : cases) {
        EXPECT_EQ(to_lower_full(c.input), c.lower) << c.input;
    }
    EXPECT_EQ(to_lower_full(std::string("A\0B", 3)), std::string("a\0b", 3));
}

TEST(ToLowerFull, InvalidUtf8BecomesReplacementCharacterFirst) {
    EXPECT_EQ(to_lower_full("A\xFF" "B"), "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(to_lower_full("\xED\xA0\x80Z"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDz");
}

}  // namespace
}  // namespace fenwix::platform
