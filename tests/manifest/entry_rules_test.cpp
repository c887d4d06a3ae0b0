#include "manifest/entry_rules.h"
#include "platform/path_text.h"
#include "platform/text_case.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace fenwix {
namespace {

using namespace std::string_literals;

// Both bases end in a slash, so the tests build a url by appending a file name and nothing else.
const Settings SETTINGS{"https://dl.fenwix.example/files/app/",
                        "https://code.example/fenwix/releases-repo/releases/latest/download/", ""};

struct UrlCase {
    std::string url;
    // Expected answer of both is_known_asset and check_entry_url.
    bool known;
};

TEST(UrlRule, AssetDirectlyUnderABaseByteForByte) {
    const std::string primary = SETTINGS.primary_base;
    const std::string release = SETTINGS.release_base;
    // What follows the base must be non-empty and free of `/`, `\`, `?` and `#`, and the base
    // itself must match in every byte. `core%2Fx.dll` passes because the escape is never turned
    // into a slash, while a host in capitals fails although DNS would resolve it to the same
    // machine.
    const std::vector<UrlCase> cases = {
        {primary + "core.dll", true},
        {release + "engine__bin__core.dll", true},
        {primary + "core%2Fx.dll", true},          // no decoding
        {primary + "with space \xC3\xA9.dll", true},
        {primary, false},                          // nothing after the base
        {release, false},
        {primary + "engine/core.dll", false},
        {primary + "engine\\core.dll", false},
        {primary + "core.dll?v=2", false},
        {primary + "core.dll#x", false},
        {"https://DL.fenwix.example/files/app/core.dll", false},  // host case
        {"HTTPS://dl.fenwix.example/files/app/core.dll", false},  // scheme case
        {"http://dl.fenwix.example/files/app/core.dll", false},
        {"https://dl.fenwix.example/files/app", false},
        {"https://dl.fenwix.example/files/core.dll", false},
        {"", false},
    };
    for (const UrlCase& c : cases) {
        EXPECT_EQ(is_known_asset(SETTINGS, c.url), c.known) << c.url;
        // The two functions must give the same verdict on each row. The first two fields are
        // filler that the url rule does not judge.
        EXPECT_EQ(check_entry_url(SETTINGS, FileEntry{"p", "d", c.url}).has_value(), c.known) << c.url;
    }
}

// A build whose base is not configured must not accept whatever a manifest names.
TEST(UrlRule, ABaseThatIsNotConfiguredMatchesNothing) {
    // An empty string is a prefix of every string. A plain prefix test with an empty base would
    // leave all of `core.dll` as the asset name, find no separator in it and accept it.
    const Settings primary_only{SETTINGS.primary_base, "", ""};
    const Settings none{"", "", ""};
    // The `s` suffixes give all four elements the type std::string, which the loop needs to deduce
    // one list type. The last url lies under the release base, which neither of these two settings
    // has configured.
    for (const std::string& url : {"core.dll"s, "http://evil.example/core.dll"s, "x"s, SETTINGS.release_base + "a.dll"}) {
        EXPECT_FALSE(is_known_asset(primary_only, url)) << url;
        EXPECT_FALSE(is_known_asset(none, url)) << url;
    }
    // An empty release base must not switch off the primary one.
    EXPECT_TRUE(is_known_asset(primary_only, SETTINGS.primary_base + "core.dll"));
}

TEST(UrlRule, RefusalNamesPathThenUrlAndFirstBadEntryWins) {
    const std::string good = SETTINGS.primary_base + "a.dll";
    // Entries two and three are both bad, the second for its query and the third for its host.
    // Only the second may be named in the error.
    const Manifest manifest{"1", "h",
                            {{"a.dll", "d", good},
                             {"bin/b.dll", "d", SETTINGS.primary_base + "b.dll?x"},
                             {"c.dll", "d", "https://elsewhere.example/c.dll"}}};
    // An expected value equals std::unexpected only if it holds an error with the same text, so
    // this line checks both the failure and the message.
    EXPECT_EQ(check_manifest_urls(SETTINGS, manifest),
              std::unexpected("rejected manifest entry `bin/b.dll`: url `"s + SETTINGS.primary_base +
                              "b.dll?x` is not an asset under a known download base"));
    // A manifest without entries has nothing to refuse and passes.
    EXPECT_TRUE(check_manifest_urls(SETTINGS, Manifest{"1", "h", {}}).has_value());
}

// Subfolders are folded into the file name, so the result lies directly under the release base and
// can satisfy is_known_asset: `engine/bin/core.dll` becomes `engine__bin__core.dll`, which the url
// table above accepts. Backslash and slash are treated alike.
TEST(ReleaseAssetUrl, EverySeparatorBecomesTwoUnderscores) {
    EXPECT_EQ(release_asset_url(SETTINGS, "engine/bin/core.dll"), SETTINGS.release_base + "engine__bin__core.dll");
    EXPECT_EQ(release_asset_url(SETTINGS, "a\\b/c"), SETTINGS.release_base + "a__b__c");
    EXPECT_EQ(release_asset_url(SETTINGS, "Fenwix.exe"), SETTINGS.release_base + "Fenwix.exe");
}

struct PathCase {
    std::string path;
    std::string refusal;  // empty: accepted
};

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// PathCase. Without it a failing row would be printed as raw bytes of the struct.
void PrintTo(const PathCase& c, std::ostream* out) { *out << '"' << c.path << '"'; }

class PathRules : public testing::TestWithParam<PathCase> {};

// A refused row must give its reason from check_relative_path and nullopt from join_entry_path, so
// a caller of the join alone cannot end up with a path that the check refuses.
TEST_P(PathRules, RefuseWithReasonOrJoinComponents) {
    const PathCase& c = GetParam();
    const auto checked = check_relative_path(c.path);
    const auto joined = join_entry_path("/install/Fenwix", c.path);
    if (c.refusal.empty()) {
        // Stops here on failure, because the next steps dereference the result. The error is read
        // only when the assertion fails; on success there would be none to read.
        ASSERT_TRUE(checked.has_value()) << checked.error();
        // The components, joined with the platform's own separator.
        const char separator = static_cast<char>(std::filesystem::path::preferred_separator);
        // Both kinds of separator are mapped to the platform's own: `engine\bin/core.dll` is
        // expected as `engine/bin/core.dll` on POSIX and as `engine\bin\core.dll` on Windows.
        std::string expected = c.path;
        std::replace(expected.begin(), expected.end(), '\\', separator);
        std::replace(expected.begin(), expected.end(), '/', separator);
        EXPECT_EQ(platform::display_text(*checked), expected);
        ASSERT_TRUE(joined.has_value());
        // The expected text goes through path_from_utf8 because Windows would read a narrow string
        // in its active code page and garble names such as the one with ß.
        EXPECT_EQ(*joined, std::filesystem::path("/install/Fenwix") / platform::path_from_utf8(expected));
    } else {
        EXPECT_EQ(checked, std::unexpected(c.refusal));
        EXPECT_EQ(joined, std::nullopt);
    }
}

// Components are judged from left to right. A device name is recognised by the part before the
// first dot, with trailing spaces dropped, so `nul.tar.gz` counts as `nul` and `Con .log` as
// `Con`. Tab, newline and carriage return are shown with short escapes, other control characters
// as hex. The `s` suffix keeps the bytes from the NUL onwards, and literals such as "a\x01" "b"
// are split because the hex escape would otherwise swallow the `b`.
INSTANTIATE_TEST_SUITE_P(
    Refused, PathRules,
    testing::Values(
        PathCase{"", "empty path"},
        PathCase{"bin/co\0re.dll"s, "path contains a NUL byte"},
        PathCase{"a/../\0"s, "path contains a NUL byte"},  // before any component is looked at
        PathCase{"bin//core.dll", "empty path component"},
        PathCase{"/core.dll", "empty path component"},
        PathCase{"core.dll/", "empty path component"},
        PathCase{"\\core.dll", "empty path component"},
        PathCase{"a/./b.dll", "path component `.` is not allowed"},
        PathCase{"a/../b.dll", "path component `..` is not allowed"},
        PathCase{"..\\x", "path component `..` is not allowed"},
        PathCase{"a/.../b", "path component `...` ends with a space or a dot"},
        PathCase{"logs/a:b.txt", "path component `a:b.txt` contains invalid character ':'"},
        PathCase{"x/a\"b", "path component `a\"b` contains invalid character '\"'"},
        PathCase{"a*b", "path component `a*b` contains invalid character '*'"},
        PathCase{"a<b", "path component `a<b` contains invalid character '<'"},
        PathCase{"a>b", "path component `a>b` contains invalid character '>'"},
        PathCase{"a?b", "path component `a?b` contains invalid character '?'"},
        PathCase{"a|b", "path component `a|b` contains invalid character '|'"},
        PathCase{"a\tb", "path component `a\tb` contains invalid character '\\t'"},
        PathCase{"a\nb", "path component `a\nb` contains invalid character '\\n'"},
        PathCase{"a\rb", "path component `a\rb` contains invalid character '\\r'"},
        PathCase{"a\x01" "b", "path component `a\x01" "b` contains invalid character '\\u{1}'"},
        PathCase{"a\x1f", "path component `a\x1f` contains invalid character '\\u{1f}'"},
        PathCase{"a:b*", "path component `a:b*` contains invalid character ':'"},  // leftmost wins
        PathCase{"name. ", "path component `name. ` ends with a space or a dot"},
        PathCase{"bin/core.", "path component `core.` ends with a space or a dot"},
        PathCase{"con.txt", "path component `con.txt` is a reserved device name"},
        PathCase{"x/nul.tar.gz", "path component `nul.tar.gz` is a reserved device name"},
        PathCase{"LPT9", "path component `LPT9` is a reserved device name"},
        PathCase{"Con .log", "path component `Con .log` is a reserved device name"},
        PathCase{"cOm1", "path component `cOm1` is a reserved device name"},
        PathCase{"aux..x", "path component `aux..x` is a reserved device name"},
        PathCase{"ok/PRN/x", "path component `PRN` is a reserved device name"},
        // Windows reads the superscripts ¹ ² ³ as port digits.
        PathCase{"COM\xC2\xB9", "path component `COM\xC2\xB9` is a reserved device name"},
        PathCase{"lpt\xC2\xB3.txt", "path component `lpt\xC2\xB3.txt` is a reserved device name"},
        PathCase{"Com\xC2\xB2 .log", "path component `Com\xC2\xB2 .log` is a reserved device name"},
        // Only the first failing component is reported.
        PathCase{"a:b/../c", "path component `a:b` contains invalid character ':'"}),
    [](const auto& row) { return "Case" + std::to_string(row.index); });

// These rows sit just outside the refusals: `COM0` and `COM10` are not ports 1 to 9, `CONSOLE`
// merely begins like a device, dots and spaces are harmless at the front, and 0x7F is not among
// the refused control characters. Rows are named by index because a GoogleTest name may hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Accepted, PathRules,
    testing::Values(PathCase{"Fenwix.exe", ""}, PathCase{"bin/core.dll", ""}, PathCase{"engine\\bin/core.dll", ""},
                    PathCase{"CONSOLE.txt", ""}, PathCase{"COM10", ""}, PathCase{"COM0", ""}, PathCase{"LPT0.log", ""},
                    PathCase{"aux_x.dll", ""}, PathCase{".config", ""}, PathCase{"..x", ""},
                    PathCase{" lead", ""}, PathCase{"a\x7F" "b", ""},
                    PathCase{"Stra\xC3\x9F" "e.txt", ""},
                    // Other superscripts and other letters before ¹ are no port.
                    PathCase{"COM\xE2\x81\xB4", ""}, PathCase{"CON\xC2\xB9", ""}),
    [](const auto& row) { return "Case" + std::to_string(row.index); });

// Repeats a multi-byte character; the fill constructor of std::string can repeat only a single
// byte.
std::string repeated(std::string_view piece, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) {
        out += piece;
    }
    return out;
}

// Windows counts UTF-16 code units: a letter outside the BMP is two, an
// accented letter of two UTF-8 bytes is one.
TEST(PathRules, LengthsAreRefusedWhereWindowsCannotHoldThem) {
    const std::string component_too_long = "a path component is 256 UTF-16 code units long; Windows holds at most 255";
    // 128 components of 255 units and 127 separators: exactly 32,767.
    std::string longest = std::string(255, 'p');
    // Starts at 1 because the first component is already in place.
    for (int i = 1; i < 128; ++i) {
        longest += "/" + std::string(255, 'p');
    }
    // The rows separate UTF-16 units from bytes: 255 times é is 510 bytes but 255 units and
    // passes. An emoji is four bytes and two units, so 127 of them plus `x` make 255 and pass,
    // while 128 make 256 and fail. In the last row each component fits, and only the total of
    // 32,767 + 2 is too long.
    const std::vector<PathCase> cases = {
        {std::string(255, 'a'), ""},
        {std::string(256, 'a'), component_too_long},
        {"bin/" + std::string(256, 'a') + "/x.dll", component_too_long},
        {repeated("\xC3\xA9", 255), ""},
        {repeated("\xF0\x9F\x98\x80", 127) + "x", ""},
        {repeated("\xF0\x9F\x98\x80", 128), component_too_long},
        {longest, ""},
        {longest + "/b", "path is 32769 UTF-16 code units long; Windows holds at most 32767"},
    };
    for (const PathCase& c : cases) {
        // Cut to 40 bytes, since the longest paths here run to more than 32,000.
        SCOPED_TRACE(c.path.substr(0, 40));
        const auto checked = check_relative_path(c.path);
        if (c.refusal.empty()) {
            EXPECT_TRUE(checked.has_value()) << checked.error();
        } else {
            EXPECT_EQ(checked, std::unexpected(c.refusal));
        }
    }
}

TEST(ReservedDeviceNames, EachIsRefusedInAnyCaseWithAnyExtension) {
    const std::vector<std::string> names = {"CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4",
                                            "COM5", "COM6", "COM7", "COM8", "COM9", "LPT1", "LPT2", "LPT3",
                                            "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};
    // The names are written out above instead of being taken from the header, so adding or
    // dropping one there fails here until this list follows.
    EXPECT_EQ(RESERVED_DEVICE_NAMES.size(), names.size());
    for (const std::string& name : names) {
        std::string lower = name;
        for (char& c : lower) {
            // std::tolower is undefined for negative values, which a plain char may hold, hence
            // the cast to unsigned char first.
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        // For `CON` this tries `CON`, `con.log` and `con .x.y`. The last one needs both the cut at
        // the first dot and the dropping of the space before it.
        for (const std::string& component : {name, lower + ".log", lower + " .x.y"}) {
            EXPECT_EQ(check_relative_path("dir/" + component),
                      std::unexpected("path component `" + component + "` is a reserved device name"));
        }
    }
}

// Builds a manifest in which only the paths matter. The url `u` lies under no download base, which
// is fine because check_entries does not apply the url rule. Paths are taken by value so that they
// can be moved into the entries.
Manifest with_paths(std::vector<std::string> paths) {
    Manifest manifest{"1", "h", {}};
    for (std::string& path : paths) {
        manifest.files.push_back(FileEntry{std::move(path), "d", "u"});
    }
    return manifest;
}

struct EntriesCase {
    // Also serves as the test name, so it may hold only letters, digits and underscores.
    const char* name;
    std::vector<std::string> paths;
    std::string refusal;  // empty: passes
};

void PrintTo(const EntriesCase& c, std::ostream* out) { *out << c.name; }

class EntriesRule : public testing::TestWithParam<EntriesCase> {};

// Each entry's path is checked and then compared with the earlier ones in lower case and with
// separators unified. A duplicate is reported at its second appearance and in that spelling: `a`,
// `A`, `con` names `A` and never reaches `con`, while `con`, `a`, `A` stops at `con`. Lower-casing
// leaves ß alone, so `Straße.txt` and `STRASSE.txt` stay distinct.
TEST_P(EntriesRule, FirstRefusalInManifestOrder) {
    const auto checked = check_entries(with_paths(GetParam().paths));
    if (GetParam().refusal.empty()) {
        EXPECT_TRUE(checked.has_value()) << checked.error();
    } else {
        EXPECT_EQ(checked, std::unexpected(GetParam().refusal));
    }
}

// Σ lower-cases to ς at the end of a word and to σ elsewhere, so "ΟΔΟΣ"
// becomes "οδος"; a simple per-letter mapping would give "οδοσ" instead.
// İ has a two-letter full lower case (i and a combining dot above).
INSTANTIATE_TEST_SUITE_P(
    Cases, EntriesRule,
    testing::Values(
        EntriesCase{"Empty", {}, ""},
        EntriesCase{"CaseAndSeparatorDuplicate", {"Bin/App.DLL", "x.txt", "bin\\app.dll"},
                    "manifest lists `bin\\app.dll` more than once"},
        EntriesCase{"ExactRepeat", {"a.txt", "a.txt"}, "manifest lists `a.txt` more than once"},
        EntriesCase{"SharpSIsNotDoubleS", {"Stra\xC3\x9F" "e.txt", "STRASSE.txt"}, ""},
        EntriesCase{"UnicodeUpperCase", {"\xC3\x84pfel.txt", "\xC3\xA4PFEL.TXT"},
                    "manifest lists `\xC3\xA4PFEL.TXT` more than once"},
        EntriesCase{"FinalSigmaMatchesFinalForm", {"\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82"},
                    "manifest lists `\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82` more than once"},
        EntriesCase{"FullMappingOfDottedCapitalI", {"\xC4\xB0.txt", "i.txt"}, ""},
        EntriesCase{"FullMappingOfDottedCapitalIMatches", {"\xC4\xB0.txt", "i\xCC\x87.txt"},
                    "manifest lists `i\xCC\x87.txt` more than once"},
        EntriesCase{"BadPathNamedWithReason", {"ok.txt", "bin//x", "a:b"},
                    "rejected manifest entry `bin//x`: empty path component"},
        EntriesCase{"DuplicateBeforeLaterBadPath", {"a", "A", "con"}, "manifest lists `A` more than once"},
        EntriesCase{"BadPathBeforeLaterDuplicate", {"con", "a", "A"},
                    "rejected manifest entry `con`: path component `con` is a reserved device name"}),
    [](const auto& row) { return std::string(row.param.name); });

// "ΟΔΟΣ" and "οδοσ" differ under full lower-casing (the last Σ is final),
// but NTFS upper-cases both to "ΟΔΟΣ": one file on Windows, two here. The
// Windows check's NtfsNames table holds the system's own answers.
TEST(EntriesRuleOnThisSystem, MedialAndFinalSigmaAreOneEntryWhereTheSystemTakesThemForOneFile) {
    const std::string capital = "\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3";
    const std::string medial = "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x83";
    const bool one_file = platform::file_name_key(capital) == platform::file_name_key(medial);
    EXPECT_EQ(check_entries(with_paths({capital, medial})).has_value(), !one_file);
}

// The URL rule runs at fetch time, before the path rules, so of two bad
// entries the one with the bad url is reported even when it comes later.
TEST(EntryRulesOrder, UrlRuleReportsLaterEntryBeforePathRuleRuns) {
    // The first entry has a good url and a bad path, the second a good path and an unknown url, so
    // each check has exactly one entry to name.
    const Manifest manifest{"1", "h",
                            {{"bad//path", "d", SETTINGS.primary_base + "a"},
                             {"good", "d", "https://elsewhere.example/x"}}};
    const auto urls = check_manifest_urls(SETTINGS, manifest);
    ASSERT_FALSE(urls.has_value());
    // The prefix is enough here, because the full wording is already compared in the UrlRule
    // tests.
    EXPECT_TRUE(urls.error().starts_with("rejected manifest entry `good`")) << urls.error();
    EXPECT_EQ(check_entries(manifest), std::unexpected("rejected manifest entry `bad//path`: empty path component"s));
}

}  // namespace
}  // namespace fenwix
