/*
 * Runs table rows of JSON text through the manifest reader and compares what comes back. Refusal
 * rows go through json::read_manifest, which reports a kind and a text, and then through
 * parse_manifest, which must report the same text as a plain string. Acceptance rows go through
 * parse_manifest and are compared with a complete Manifest. Two separate tests build deeply nested
 * texts to check the nesting limit. A row's name becomes part of its test's name, so names must be
 * unique within a suite and use only letters, digits and underscores.
 */
#include "manifest/manifest.h"

#include <gtest/gtest.h>

#include <string>

#include "manifest/manifest_reader.h"

namespace fenwix {
namespace {

using json::ErrorKind;
using namespace std::string_literals;

// Completes a manifest after `version`. It has no comma or brace at either end, so a row supplies
// them. It is 29 bytes long and the expected columns depend on that: in CapitalVersionIsUnknownKey
// 15 bytes come before it, so the closing brace, where the missing field is reported, is column
// 45. Changing this text moves the columns of the rows that use it.
const std::string REST = R"("updater_hash":"h","files":[])";

struct Refusal {
    const char* name;
    // A std::string because rows are joined from pieces and some hold bytes that are not valid
    // UTF-8.
    std::string text;
    // Shape is for JSON that does not fit a manifest, Syntax for text that is not JSON. The third
    // kind, Limit, is checked by the nesting tests below.
    ErrorKind kind;
    // Compared whole, so wording and position are both fixed. In `{"version":5 x` the 5 is byte 12
    // and the error is reported there, before the stray x is reached.
    std::string message;  // with its position
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Refusal.
// Failures then show the row's name in place of a dump of the object.
void PrintTo(const Refusal& c, std::ostream* out) { *out << c.name; }

// Holds no state. It exists so that the Shape and Syntax tables below can both feed the one test
// body.
class ReaderRefuses : public testing::TestWithParam<Refusal> {};

TEST_P(ReaderRefuses, WithMessageAndPosition) {
    const Refusal& c = GetParam();
    const auto read = json::read_manifest(c.text);
    // Must be an ASSERT: calling error() on a result that holds a manifest is undefined, so the
    // test has to stop here if the text was accepted.
    ASSERT_FALSE(read.has_value()) << "accepted: " << c.text;
    // The text comes before the kind because a mismatch in it tells more: it shows the wording and
    // the position together.
    EXPECT_EQ(read.error().text(), c.message);
    EXPECT_EQ(read.error().kind, c.kind);
    // The public reader gives the same text and nothing else.
    EXPECT_EQ(parse_manifest(c.text), std::unexpected(c.message));
}

// Positions: the byte where reading stopped, lines ending with their line
// feed, columns counted in bytes from 1 (see json_reader.h).
INSTANTIATE_TEST_SUITE_P(
    Shape, ReaderRefuses,
    testing::Values(
        Refusal{"MissingFieldsInFieldOrder", R"({"version":"1"})", ErrorKind::Shape,
                "missing field `updater_hash` at line 1 column 15"},
        Refusal{"CapitalVersionIsUnknownKey", R"({"Version":"1",)" + REST + "}", ErrorKind::Shape,
                "missing field `version` at line 1 column 45"},
        Refusal{"DuplicateEvenWhenEqual", R"({"version":"1","version":"1",)" + REST + "}", ErrorKind::Shape,
                "duplicate field `version` at line 1 column 24"},
        Refusal{"DuplicateBeforeItsValueIsRead", R"({"files":[],"files":5})", ErrorKind::Shape,
                "duplicate field `files` at line 1 column 19"},
        Refusal{"NullIsNotAString", R"({"version":null})", ErrorKind::Shape,
                "invalid type: null, expected a string at line 1 column 15"},
        Refusal{"IntegerIsNotAString", R"({"version":5 x)", ErrorKind::Shape,
                "invalid type: integer `5`, expected a string at line 1 column 12"},
        Refusal{"FloatIsNotAString", R"({"version":-1.5e3})", ErrorKind::Shape,
                "invalid type: floating point `-1.5e3`, expected a string at line 1 column 17"},
        Refusal{"IntegerBeyond64BitsIsFloat", R"({"version":18446744073709551616})", ErrorKind::Shape,
                "invalid type: floating point `18446744073709551616`, expected a string at line 1 column 31"},
        Refusal{"BooleanIsNotAString", R"({"version":true})", ErrorKind::Shape,
                "invalid type: boolean `true`, expected a string at line 1 column 15"},
        Refusal{"ArrayIsNotAString", R"({"version":["a"]})", ErrorKind::Shape,
                "invalid type: sequence, expected a string at line 1 column 12"},
        Refusal{"FilesAsObject", R"({"version":"1","updater_hash":"h","files":{}})", ErrorKind::Shape,
                "invalid type: map, expected a sequence at line 1 column 43"},
        Refusal{"StringIsNotAManifest", R"("x")", ErrorKind::Shape,
                R"(invalid type: string "x", expected struct Manifest at line 1 column 3)"},
        Refusal{"StringShownEscaped", "\"a\\\"\\\\\\n\\u001f\"", ErrorKind::Shape,
                R"(invalid type: string "a\"\\\n\u{1f}", expected struct Manifest at line 1 column 15)"},
        Refusal{"StringIsNotAFileEntry", R"({"version":"1","updater_hash":"h","files":["a"]})", ErrorKind::Shape,
                R"(invalid type: string "a", expected struct FileEntry at line 1 column 46)"},
        Refusal{"ArrayFormTooShort", R"(["1"])", ErrorKind::Shape,
                "invalid length 1, expected struct Manifest with 3 elements at line 1 column 5"},
        Refusal{"ArrayFormEmpty", "[]", ErrorKind::Shape,
                "invalid length 0, expected struct Manifest with 3 elements at line 1 column 2"},
        Refusal{"ArrayFormFourthValue", R"(["1","h",[],"x"])", ErrorKind::Shape,
                "too many elements, expected struct Manifest with 3 elements at line 1 column 13"},
        Refusal{"EntryArrayFormTooShort", R"({"version":"1","updater_hash":"h","files":[["p","d"]]})",
                ErrorKind::Shape, "invalid length 2, expected struct FileEntry with 3 elements at line 1 column 52"},
        Refusal{"EntryMissingField", R"({"version":"1","updater_hash":"h","files":[{"path":"p","url":"u"}]})",
                ErrorKind::Shape, "missing field `sha256` at line 1 column 65"},
        Refusal{"EntryDuplicateField", R"({"version":"1","updater_hash":"h","files":[{"path":"p","path":"q"}]})",
                ErrorKind::Shape, "duplicate field `path` at line 1 column 61"},
        Refusal{"PositionOnLaterLine", "{\n  \"version\": 5\n}", ErrorKind::Shape,
                "invalid type: integer `5`, expected a string at line 2 column 14"}),
    [](const auto& row) { return std::string(row.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Syntax, ReaderRefuses,
    testing::Values(
        Refusal{"EmptyText", "", ErrorKind::Syntax, "EOF while parsing a value at line 1 column 0"},
        Refusal{"OnlyWhiteSpace", "  \n  ", ErrorKind::Syntax, "EOF while parsing a value at line 2 column 2"},
        Refusal{"ByteOrderMark", "\xEF\xBB\xBF{}", ErrorKind::Syntax,
                "byte-order mark is not allowed at line 1 column 1"},
        Refusal{"SecondValue", R"({"version":"1",)" + REST + "}{}", ErrorKind::Syntax,
                "trailing characters at line 1 column 46"},
        Refusal{"SecondValueOnNextLine", R"({"version":"1",)" + REST + "}\n {}", ErrorKind::Syntax,
                "trailing characters at line 2 column 2"},
        Refusal{"TrailingComma", R"({"version":"1",})", ErrorKind::Syntax, "trailing comma at line 1 column 16"},
        Refusal{"MissingColon", R"({"version" "1"})", ErrorKind::Syntax, "expected `:` at line 1 column 12"},
        Refusal{"MissingComma", R"({"version":"1" "x":1})", ErrorKind::Syntax,
                "expected `,` or `}` at line 1 column 16"},
        Refusal{"BareKey", "{version:1}", ErrorKind::Syntax, "key must be a string at line 1 column 2"},
        Refusal{"UnterminatedString", R"({"version":"1)", ErrorKind::Syntax,
                "EOF while parsing a string at line 1 column 13"},
        Refusal{"BrokenLiteral", R"({"version":nul})", ErrorKind::Syntax, "expected ident at line 1 column 15"},
        Refusal{"LeadingZero", R"({"version":01})", ErrorKind::Syntax, "invalid number at line 1 column 13"},
        Refusal{"LoneMinus", R"({"version":-})", ErrorKind::Syntax, "invalid number at line 1 column 13"},
        Refusal{"NoFractionDigits", R"({"version":1.})", ErrorKind::Syntax, "invalid number at line 1 column 14"},
        Refusal{"PlusSign", R"({"version":+1})", ErrorKind::Syntax, "expected value at line 1 column 12"},
        Refusal{"ColumnsCountBytes", "{\"\xC3\xA9\":?}", ErrorKind::Syntax, "expected value at line 1 column 7"},
        Refusal{"UnknownEscape", R"({"version":"a\x"})", ErrorKind::Syntax, "invalid escape at line 1 column 15"},
        Refusal{"BadHexDigit", R"({"version":"\u12G4"})", ErrorKind::Syntax,
                "invalid hex escape at line 1 column 17"},
        Refusal{"LoneLeadingSurrogate", R"({"version":"\ud800"})", ErrorKind::Syntax,
                "lone leading surrogate in hex escape at line 1 column 19"},
        Refusal{"LeadingSurrogateThenNonSurrogate", R"({"version":"\ud800\u0041"})", ErrorKind::Syntax,
                "lone leading surrogate in hex escape at line 1 column 24"},
        Refusal{"LeadingSurrogateThenOtherEscape", R"({"version":"\ud800\n"})", ErrorKind::Syntax,
                "lone leading surrogate in hex escape at line 1 column 20"},
        Refusal{"LoneTrailingSurrogate", R"({"version":"\udc00x"})", ErrorKind::Syntax,
                "lone trailing surrogate in hex escape at line 1 column 18"},
        Refusal{"RawTab", "{\"version\":\"a\tb\"}", ErrorKind::Syntax,
                "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 14"},
        Refusal{"RawLineFeedIsLastByteOfItsLine", "{\"version\":\"a\nb\"}", ErrorKind::Syntax,
                "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 14"},
        Refusal{"InvalidUtf8Byte", "{\"version\":\"\xFF\"}", ErrorKind::Syntax,
                "invalid UTF-8 in string at line 1 column 13"},
        Refusal{"Utf8BadContinuation", "{\"version\":\"\xC3\x28\"}", ErrorKind::Syntax,
                "invalid UTF-8 in string at line 1 column 14"},
        Refusal{"Utf8Overlong", "{\"version\":\"\xC0\xAF\"}", ErrorKind::Syntax,
                "invalid UTF-8 in string at line 1 column 13"},
        Refusal{"Utf8EncodedSurrogate", "{\"version\":\"\xED\xA0\x80\"}", ErrorKind::Syntax,
                "invalid UTF-8 in string at line 1 column 14"},
        Refusal{"Utf8TruncatedAtEnd", "{\"version\":\"\xE2\x82", ErrorKind::Syntax,
                "EOF while parsing a string at line 1 column 14"},
        // The first error ends reading: the wrong type is found before the
        // broken syntax after it.
        Refusal{"ShapeErrorBeforeSyntaxError", R"({"version":null,,,)", ErrorKind::Shape,
                "invalid type: null, expected a string at line 1 column 15"}),
    [](const auto& row) { return std::string(row.param.name); });

// The root object is level 1, so an unknown key may hold 127 nested arrays.
TEST(ReaderNesting, BoundIs128LevelsCountingTheRoot) {
    // Puts the arrays under an unknown key, so the limit is shown to hold for values that are
    // skipped as well. `levels` counts the arrays alone; the root object adds one. The rest of the
    // manifest follows, so a text within the limit is accepted as a whole.
    const auto nested = [](std::size_t levels) {
        return R"({"x":)" + std::string(levels, '[') + std::string(levels, ']') + R"(,"version":"1",)" + REST + "}";
    };
    // The deepest text allowed: the root and 127 arrays make 128 levels.
    EXPECT_TRUE(parse_manifest(nested(127)).has_value());

    // One array more makes 129 levels. The brackets start after the 5 bytes of `{"x":`, so the
    // 128th, the first one too deep, is column 5 + 128 = 133.
    const auto refused = json::read_manifest(nested(128));
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().kind, ErrorKind::Limit);
    EXPECT_EQ(refused.error().text(),
              "nesting limit exceeded: more than 128 levels of arrays and objects at line 1 column 133");
}

// A reader that recursed without a bound would use stack for each level and crash. Neither text
// closes what it opens, so Limit also shows that reading stopped at the bound: going on to the end
// would give an EOF error of kind Syntax.
TEST(ReaderNesting, HugeDepthIsRefusedWithoutExhaustingTheStack) {
    std::string arrays = R"({"x":)" + std::string(1'000'000, '[');
    std::string objects = R"({"x":)";
    // Objects are tested apart from arrays because a reader may count the two in different places.
    // Each round opens an object whose empty key has the next object as its value.
    for (int i = 0; i < 200'000; ++i) {
        objects += R"({"":)";
    }
    for (const std::string& text : {arrays, objects}) {
        const auto read = json::read_manifest(text);
        ASSERT_FALSE(read.has_value());
        EXPECT_EQ(read.error().kind, ErrorKind::Limit) << read.error().text();
        // The check that looks at syntax alone has to keep the same limit, since it meets the same
        // nesting.
        EXPECT_EQ(json::check_json_syntax(text).error().kind, ErrorKind::Limit);
    }
}

struct Acceptance {
    const char* name;
    std::string text;
    // Compared as a whole, so a field that was lost, swapped or filled from an unknown key fails
    // the row.
    Manifest expected;
};

// Same purpose as the overload for Refusal: failures name the row.
void PrintTo(const Acceptance& c, std::ostream* out) { *out << c.name; }

class ReaderAccepts : public testing::TestWithParam<Acceptance> {};

TEST_P(ReaderAccepts, GivesTheManifest) {
    const auto read = parse_manifest(GetParam().text);
    // The message calls error(), which is valid only for a refused text. GoogleTest evaluates it
    // only when the assertion fails, so that holds. The ASSERT also guards the dereference below.
    ASSERT_TRUE(read.has_value()) << read.error();
    EXPECT_EQ(*read, GetParam().expected);
}

// The entry that several rows expect. The order is path, sha256, url, the same order in which the
// array form of an entry lists its values.
const FileEntry CORE{"bin/core.dll", "ab", "https://x/core.dll"};

// An unknown key may appear twice, as `x` does, while a repeated known field is refused above.
// EveryEscape ends in a decoded NUL, which would be lost if the value were handled as a C string;
// its surrogate pair d83d de00 joins to U+1F600, the bytes F0 9F 98 80. The literal in
// RawUtf8AndDelete is split before `e` because `e` is a hex digit and would be taken into the \x9F
// escape. That row ends with U+10FFFF, the highest code point, and shows that 7F may stand
// unescaped.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReaderAccepts,
    testing::Values(
        Acceptance{"NoFiles", R"({"version":"","updater_hash":"h","files":[]})", Manifest{"", "h", {}}},
        Acceptance{"FieldsInAnyOrderWithEntries",
                   R"({"files":[{"url":"https://x/core.dll","sha256":"ab","path":"bin/core.dll"}],)"
                   R"("updater_hash":"h","version":"1.4.0"})",
                   Manifest{"1.4.0", "h", {CORE}}},
        Acceptance{"UnknownKeysOfEveryTypeSkipped",
                   R"({"channel":{"a":[1,-2.5E+3,{"b":null}],"c":"\ud83d\ude00"},"version":"1","x":true,)"
                   R"("x":false,"updater_hash":"h","y":[],"files":[{"path":"bin/core.dll","extra":{},)"
                   R"("sha256":"ab","url":"https://x/core.dll","z":"s"}]})",
                   Manifest{"1", "h", {CORE}}},
        Acceptance{"ArrayForms", R"(["1","h",[["bin/core.dll","ab","https://x/core.dll"]]])",
                   Manifest{"1", "h", {CORE}}},
        Acceptance{"SurroundingWhiteSpace", " \t\r\n{\"version\" : \"1\" ,\n\"updater_hash\":\"h\",\"files\":[ ]}\n",
                   Manifest{"1", "h", {}}},
        Acceptance{"EveryEscape",
                   R"({"version":"\"\\\/\b\f\n\r\t\u0041\u00e9\u20AC\ud83d\ude00\u0000","updater_hash":"h","files":[]})",
                   Manifest{"\"\\/\b\f\n\r\tA\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"s + '\0', "h", {}}},
        Acceptance{"RawUtf8AndDelete", "{\"version\":\"Stra\xC3\x9F" "e\x7F\xF4\x8F\xBF\xBF\",\"updater_hash\":\"h\",\"files\":[]}",
                   Manifest{"Stra\xC3\x9F" "e\x7F\xF4\x8F\xBF\xBF", "h", {}}}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace fenwix
