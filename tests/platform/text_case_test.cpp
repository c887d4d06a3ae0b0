// One table for both layers: ICU on the host, the Win32 layer's own tables
// in the Windows check. Both must lower a name the same way, or the duplicate
// rule would judge a manifest differently on the two.

#include <gtest/gtest.h>

#include <string>

#include "platform/text_case.h"

namespace fenwix::platform {
namespace {

struct LowerCase {
    const char* input;
    const char* lower;
};

TEST(ToLowerFull, MatchesTheFullDefaultMapping) {
    const LowerCase cases[] = {
        {"", ""},
        {"Bin/App.DLL", "bin/app.dll"},
        {"FENWIX.EXE", "fenwix.exe"},
        {"STRASSE", "strasse"},
        {"Stra\xC3\x9F" "e", "stra\xC3\x9F" "e"},                  // ß stays; no case folding
        {"\xC3\x84\xC3\x96\xC3\x9C", "\xC3\xA4\xC3\xB6\xC3\xBC"},  // ÄÖÜ
        {"\xC4\xB0", "i\xCC\x87"},                                  // İ -> i + combining dot above
        {"\xC4\xB0STANBUL", "i\xCC\x87stanbul"},
        {"I", "i"},                                                 // root locale: no dotless ı
        {"\xE2\x84\xAA", "k"},                                      // KELVIN SIGN
        {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"},                   // DESERET CAPITAL LONG I
        {"\xD0\x9F\xD0\xA0\xD0\x98", "\xD0\xBF\xD1\x80\xD0\xB8"},   // ПРИ
    };
    for (const LowerCase& c : cases) {
        EXPECT_EQ(to_lower_full(c.input), c.lower) << c.input;
    }
    EXPECT_EQ(to_lower_full(std::string("A\0B", 3)), std::string("a\0b", 3));
}

// Σ becomes ς after a cased letter (case-ignorable characters in between do
// not count) unless a cased letter follows in the same way; otherwise σ.
TEST(ToLowerFull, FinalSigmaFollowsTheWordNotTheString) {
    const LowerCase cases[] = {
        {"\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82"},  // ΟΔΟΣ
        {"\xCE\xA3\xCE\x91", "\xCF\x83\xCE\xB1"},                                  // ΣΑ: nothing before
        {"\xCE\xA3", "\xCF\x83"},                                                  // Σ alone
        {"\xCE\x9F\xCE\xA3/x", "\xCE\xBF\xCF\x82/x"},                              // a slash ends the word
        {"\xCE\x9F\xCE\xA3 \xCE\x9F\xCE\xA3", "\xCE\xBF\xCF\x82 \xCE\xBF\xCF\x82"},
        {"\xCE\x9F\xCE\xA3'", "\xCE\xBF\xCF\x82'"},                                // apostrophe is ignorable
        {"\xCE\x9F\xCE\xA3'\xCE\x91", "\xCE\xBF\xCF\x83'\xCE\xB1"},                // ... a letter after it counts
        {"\xCE\x9F'\xCE\xA3", "\xCE\xBF'\xCF\x82"},                                // ignorable before, too
        {"\xCE\x9F\xCE\xA3\xCC\x81", "\xCE\xBF\xCF\x82\xCC\x81"},                  // combining accent after Σ
        {"1\xCE\xA3", "1\xCF\x83"},                                                // a digit is not cased
        {"\xCE\x9F\xCE\xA3\xF0\x90\x90\x80", "\xCE\xBF\xCF\x83\xF0\x90\x90\xA8"},  // cased letter beyond the BMP
        {"\xF0\x90\x90\x80\xCE\xA3", "\xF0\x90\x90\xA8\xCF\x82"},
        {"\xCE\x9F\xCE\xA3\xCE\xA3", "\xCE\xBF\xCF\x83\xCF\x82"},                  // ΟΣΣ
    };
    for (const LowerCase& c : cases) {
        EXPECT_EQ(to_lower_full(c.input), c.lower) << c.input;
    }
}

TEST(ToLowerFull, InvalidUtf8BecomesReplacementCharacterFirst) {
    EXPECT_EQ(to_lower_full("A\xFF" "B"), "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(to_lower_full("\xED\xA0\x80Z"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDz");
}

}  // namespace
}  // namespace fenwix::platform
