/*
 * Checks the reader and writer of .reg files byte for byte. Expected inputs are spelled as UTF-16
 * literals and turned into file bytes, parsed into a Hive, and the Hive is flattened into one
 * printable string, so a table row can state a whole result as text. One table covers files that
 * must be accepted, another covers damaged files with the line and reason they must be refused
 * with. The last test goes the other way: it builds a Hive in memory, writes it, parses the result
 * and compares both, then measures the lines of the written text.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/posix/reg_file.h"
#include "platform/text_encoding.h"

namespace fenwix::platform::host_registry {
namespace {

// The file's bytes as the host writes them: UTF-16LE after a byte-order mark.
std::string file_bytes(std::u16string_view text) {
    // The mark U+FEFF stored low byte first. The literal holds no NUL, so the string gets exactly
    // two bytes.
    std::string bytes = "\xFF\xFE";
    for (char16_t c : text) {
        // Low byte first, then high: U+20AC becomes AC 20. Surrogates are plain units here and
        // need no special case.
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

// Makes control characters visible, so that a line break inside a value cannot be mistaken for the
// end of a key's line in dump(). Working on single UTF-8 bytes is enough, because the bytes of a
// multi-byte character are all 0x80 or above and never match NUL, CR or LF. A backslash passes
// through unchanged, so paths read as they are.
std::string shown(std::u16string_view units) {
    std::string out;
    for (char c : utf16_to_utf8(units)) {
        if (c == '\0') {
            out += "\\0";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else {
            out += c;
        }
    }
    return out;
}

// One line a key in the hive's order, then its values in theirs:
// "[path] name=text; other=#dword;".
std::string dump(const Hive& hive) {
    std::string out;
    for (const Key& key : hive.keys()) {
        out += '[';
        out += shown(key.path);
        out += ']';
        for (const Value& value : key.values) {
            out += ' ';
            // An empty name is the key's default value, shown with the same @ that the file format
            // uses for it.
            out += value.name.empty() ? std::string("@") : shown(value.name);
            out += '=';
            // The # keeps the two types apart: dword:0000000a gives "#10" in decimal, while the
            // text "10" gives plain "10".
            if (const auto* number = std::get_if<std::uint32_t>(&value.data)) {
                out += '#';
                out += std::to_string(*number);
            } else {
                out += shown(std::get<std::u16string>(value.data));
            }
            out += ";";
        }
        out += "\n";
    }
    return out;
}

constexpr std::u16string_view HEAD = u"Windows Registry Editor Version 5.00\r\n\r\n";

// One file that must parse. The text is complete, header included, so that a case can also vary
// the header's own line ending.
struct Accepted {
    const char* name;
    std::u16string text;  // after the byte-order mark
    std::string hive;     // dump() of the result
};

TEST(RegFileParse, ReadsWhatRegeditWritesAndWhatItAlsoAccepts) {
    // The expected strings also list parents that the file never names:
    // [HKEY_CURRENT_USER\Software\Fenwix] yields "[Software]" first, then "[Software\Fenwix]". For
    // hex(1), the bytes 41,00,0d,00,0a,00,42,00,00,00 are the units A, CR, LF, B, NUL; one final
    // NUL is dropped, leaving "A\r\nB". With 4A,00,00,00,00,00 there are two NULs, and the first
    // of them stays in the text. In the last case "" and @ name the same value, so the later @
    // replaces its data.
    const std::vector<Accepted> cases = {
        {"header only", u"Windows Registry Editor Version 5.00\r\n", ""},
        {"header without a line break", u"Windows Registry Editor Version 5.00", ""},
        {"the three value forms", std::u16string(HEAD) +
                                      u"[HKEY_CURRENT_USER\\Software\\Fenwix]\r\n"
                                      u"@=\"default\"\r\n"
                                      u"\"Path\"=\"C:\\\\Apps\"\r\n"
                                      u"\"Count\"=dword:0000000a\r\n",
         "[Software]\n[Software\\Fenwix] @=default; Path=C:\\Apps; Count=#10;\n"},
        {"LF lines, comments and blank lines", u"Windows Registry Editor Version 5.00\n;comment\n\n"
                                               u"[HKEY_CURRENT_USER\\A]\n; another\n\"x\"=\"1\"\n",
         "[A] x=1;\n"},
        {"escapes in names and texts", std::u16string(HEAD) +
                                           u"[HKEY_CURRENT_USER\\A]\r\n"
                                           u"\"say \\\"hi\\\"\"=\"back\\\\slash \\\"q\\\"\"\r\n",
         "[A] say \"hi\"=back\\slash \"q\";\n"},
        {"a quoted = and ] stay text", std::u16string(HEAD) + u"[HKEY_CURRENT_USER\\A]\r\n\"a=b\"=\"]=[\"\r\n",
         "[A] a=b=]=[;\n"},
        {"non-ASCII keys, names and texts",
         std::u16string(HEAD) + u"[HKEY_CURRENT_USER\\Zo\u00eb\\\U0001F600]\r\n\"\u20ac\"=\"\u00fcber \U0001F600\"\r\n",
         "[Zo\xC3\xAB]\n[Zo\xC3\xAB\\\xF0\x9F\x98\x80] \xE2\x82\xAC=\xC3\xBC" "ber \xF0\x9F\x98\x80;\n"},
        {"the hive itself and its name in any case",
         std::u16string(HEAD) + u"[HKEY_CURRENT_USER]\r\n@=\"root\"\r\n[hkey_current_user\\A]\r\n",
         "[] @=root;\n[A]\n"},
        {"a dword in upper-case digits and at its limits", std::u16string(HEAD) +
                                                              u"[HKEY_CURRENT_USER\\A]\r\n"
                                                              u"\"max\"=dword:FFFFFFFF\r\n\"min\"=dword:00000000\r\n",
         "[A] max=#4294967295; min=#0;\n"},
        {"hex(1) over continuation lines, its terminator dropped",
         std::u16string(HEAD) + u"[HKEY_CURRENT_USER\\A]\r\n"
                                u"\"t\"=hex(1):41,00,0d,00,0a,00,\\\r\n"
                                u"  42,00,00,00\r\n",
         "[A] t=A\\r\\nB;\n"},
        {"hex(1) in upper case, a NUL before its terminator kept", std::u16string(HEAD) + u"[HKEY_CURRENT_USER\\A]\r\n"
                                                                             u"\"t\"=hex(1):4A,00,00,00,00,00\r\n",
         "[A] t=J\\0;\n"},
        {"an empty hex(1)", std::u16string(HEAD) + u"[HKEY_CURRENT_USER\\A]\r\n\"t\"=hex(1):\r\n", "[A] t=;\n"},
        {"a key named again in another case adds to the first spelling",
         std::u16string(HEAD) + u"[HKEY_CURRENT_USER\\Soft\\One]\r\n\"a\"=\"1\"\r\n"
                                u"[HKEY_CURRENT_USER\\SOFT\\one]\r\n\"b\"=\"2\"\r\n"
                                u"[HKEY_CURRENT_USER\\soft\\Two]\r\n",
         "[Soft]\n[Soft\\One] a=1; b=2;\n[Soft\\Two]\n"},
        {"a value named again replaces the data and keeps the first spelling",
         std::u16string(HEAD) + u"[HKEY_CURRENT_USER\\A]\r\n\"Name\"=\"1\"\r\n\"x\"=\"2\"\r\n\"NAME\"=dword:00000003\r\n"
                                u"\"\"=\"empty\"\r\n@=\"default\"\r\n",
         "[A] Name=#3; x=2; @=default;\n"},
    };
    for (const Accepted& c : cases) {
        const auto hive = parse_reg_file(file_bytes(c.text));
        // Fatal, because the next line dereferences the result. The message is only evaluated on
        // failure, which is when error() may be read.
        ASSERT_TRUE(hive.has_value()) << c.name << ": line " << hive.error().line << ": " << hive.error().reason;
        EXPECT_EQ(dump(*hive), c.hive) << c.name;
    }
}

struct Refused {
    const char* name;
    std::string bytes;
    std::size_t line;
    std::string reason;
};

TEST(RegFileParse, RefusesDamagedFilesWithTheLineAndTheReason) {
    const auto file = [](std::u16string_view body) { return file_bytes(std::u16string(HEAD) + std::u16string(body)); };
    const std::vector<Refused> cases = {
        {"empty file", "", 0, "the file does not start with a UTF-16LE byte-order mark"},
        {"UTF-8 without a mark", "Windows Registry Editor Version 5.00\r\n", 0,
         "the file does not start with a UTF-16LE byte-order mark"},
        {"UTF-16 big-endian", "\xFE\xFF", 0, "the file does not start with a UTF-16LE byte-order mark"},
        {"cut inside a unit", file_bytes(u"Windows Registry Editor Version 5.00\r\n").substr(0, 41), 0,
         "the file has an odd number of bytes for UTF-16"},
        {"the mark alone", "\xFF\xFE", 1, "the first line is not \"Windows Registry Editor Version 5.00\""},
        {"the old format", file_bytes(u"REGEDIT4\r\n"), 1,
         "the first line is not \"Windows Registry Editor Version 5.00\""},
        {"a blank line before the header", file_bytes(u"\r\nWindows Registry Editor Version 5.00\r\n"), 1,
         "the first line is not \"Windows Registry Editor Version 5.00\""},
        {"cut inside a key line", file(u"[HKEY_CURRENT_USER\\A"), 3, "a key line does not end with ']'"},
        {"another hive", file(u"[HKEY_LOCAL_MACHINE\\Software]\r\n"), 3, "a key lies outside HKEY_CURRENT_USER"},
        {"a hive name that only starts alike", file(u"[HKEY_CURRENT_USERS\\A]\r\n"), 3,
         "a key line names no key below HKEY_CURRENT_USER"},
        {"a deletion", file(u"[-HKEY_CURRENT_USER\\A]\r\n"), 3, "a key lies outside HKEY_CURRENT_USER"},
        {"the hive with a backslash only", file(u"[HKEY_CURRENT_USER\\]\r\n"), 3,
         "a key line names no key below HKEY_CURRENT_USER"},
        {"an empty component", file(u"[HKEY_CURRENT_USER\\A\\\\B]\r\n"), 3, "a key path has an empty component"},
        {"a trailing backslash", file(u"[HKEY_CURRENT_USER\\A\\]\r\n"), 3, "a key path ends with a backslash"},
        {"a value before any key", file(u"\"a\"=\"1\"\r\n"), 3, "a value comes before any key"},
        {"an unquoted name", file(u"[HKEY_CURRENT_USER\\A]\r\nname=\"1\"\r\n"), 4, "a value name is not a quoted text"},
        {"an unknown escape", file(u"[HKEY_CURRENT_USER\\A]\r\n\"a\\n\"=\"1\"\r\n"), 4,
         "a value name is not a quoted text"},
        {"a name without '='", file(u"[HKEY_CURRENT_USER\\A]\r\n\"a\" = \"1\"\r\n"), 4,
         "a value name is not followed by '='"},
        {"a name alone", file(u"[HKEY_CURRENT_USER\\A]\r\n@\r\n"), 4, "a value name is not followed by '='"},
        {"cut inside a text", file(u"[HKEY_CURRENT_USER\\A]\r\n\"a\"=\"half"), 4, "a text value is not one quoted text"},
        {"text after the closing quote", file(u"[HKEY_CURRENT_USER\\A]\r\n\"a\"=\"1\" ;x\r\n"), 4,
         "a text value is not one quoted text"},
        {"a text ending in a lone backslash", file(u"[HKEY_CURRENT_USER\\A]\r\n\"a\"=\"1\\\"\r\n"), 4,
         "a text value is not one quoted text"},
        {"a short dword", file(u"[HKEY_CURRENT_USER\\A]\r\n\"a\"=dword:1234567\r\n"), 4,
         "a dword value does not have eight hexadecimal digits"},
        {"a long dword", file(u"[HKEY_CURRENT_USER\\A]\r\n\"a\"=dword:123456789\r\n"), 4,
         "a dword value does not have eight hexadecimal digits"},
        {"a dword with a sign", file(u"[HKEY_CURRENT_USER\\A]\r\n\"a\"=dword:-0000001\r\n"), 4,
         "a dword value does not have eight hexadecimal digits"},
        {"another type", file(u"[HKEY_CURRENT_USER\\A]\r\n\"a\"=hex(2):41,00,00,00\r\n"), 4,
         "a value has a type other than text or dword"},
        {"a value deletion", file(u"[HKEY_CURRENT_USER\\A]\r\n\"a\"=-\r\n"), 4,
         "a value has a type other than text or dword"},
        {"a one-digit byte", file(u"[HKEY_CURRENT_USER\\A]\r\n\"a\"=hex(1):4,00\r\n"), 4,
         "hexadecimal data is not a list of two-digit bytes"},
        {"bytes without commas", file(u"[HKEY_CURRENT_USER\\A]\r\n\"a\"=hex(1):4100\r\n"), 4,
         "hexadecimal data is not a list of two-digit bytes"},
        {"an odd number of text bytes", file(u"[HKEY_CURRENT_USER\\A]\r\n\"a\"=hex(1):41\r\n"), 4,
         "text data has an odd number of bytes"},
        {"a fault on a continuation line names that line",
         file(u"[HKEY_CURRENT_USER\\A]\r\n\"a\"=hex(1):41,00,\\\r\n  42,00,\\\r\n  zz\r\n"), 6,
         "hexadecimal data is not a list of two-digit bytes"},
        {"cut after a continuation mark", file(u"[HKEY_CURRENT_USER\\A]\r\n\"a\"=hex(1):41,00,\\\r\n"), 5,
         "hexadecimal data continues past the end of the file"},
    };
    for (const Refused& c : cases) {
        const auto hive = parse_reg_file(c.bytes);
        // If the file was accepted after all, the message shows what was read from it. Stopping
        // here keeps error() from being read on a result that has none.
        ASSERT_FALSE(hive.has_value()) << c.name << " was accepted as " << dump(*hive);
        EXPECT_EQ(hive.error().line, c.line) << c.name;
        EXPECT_EQ(hive.error().reason, c.reason) << c.name;
    }
}

// What the host writes it reads back as it was, including the texts that
// need the hexadecimal form, and writing that again gives the same bytes.
TEST(RegFileFormat, ReadsBackWhatItWrites) {
    Hive hive;
    hive.add_with_parents(u"Software\\Fenwix\\Setup");
    hive.add_with_parents(u"Software\\Classes\\fenwix-launcher\\shell\\open\\command");
    // Looked up in lower case on purpose: paths match without regard to case. The reference is
    // taken after both paths are added, and no key is added while it is in use.
    Key& setup = *hive.find(u"software\\fenwix\\setup");
    Hive::set(setup, Value{u"", u"default"});
    // Quotes and backslashes in both name and text, including a backslash right before the closing
    // quote, where a missed escape would swallow the quote.
    Hive::set(setup, Value{u"Quote \"and\" \\", u"C:\\Program Files\\\"x\""});
    // A quoted text has to fit on one line, so line breaks inside a text cannot be written in that
    // form.
    Hive::set(setup, Value{u"Lines", u"one\r\ntwo\nthree\rfour"});
    // The length is given because construction from the bare literal would stop at the NUL and
    // store only "a".
    Hive::set(setup, Value{u"Zero", std::u16string(u"a\0b", 3)});
    // 200 line feeds, one unit for U+00EB and a surrogate pair make 203 units, or 406 bytes. As
    // comma-separated pairs that is over 1,200 characters, which forces many continuation lines
    // for the width check below.
    Hive::set(setup, Value{u"Long", std::u16string(200, u'\n') + u"\u00eb\U0001F600"});
    // The top bit is set, so a detour through a signed 32-bit number would show. The u suffix
    // keeps the literal unsigned.
    Hive::set(setup, Value{u"Count", 0xDEADBEEFu});
    Hive::set(*hive.find(u"Software\\Classes\\fenwix-launcher\\shell\\open\\command"),
              Value{u"", u"\"C:\\Fenwix\\Fenwix.exe\" \"%1\""});

    const std::string bytes = format_reg_file(hive);
    auto back = parse_reg_file(bytes);
    ASSERT_TRUE(back.has_value()) << back.error().line << ": " << back.error().reason;
    // Walks the original and looks up each entry in the copy, which finds anything lost or
    // changed. Entries that the copy has in excess are caught by the size comparisons.
    for (const Key& key : hive.keys()) {
        const Key* read = back->find(key.path);
        ASSERT_NE(read, nullptr) << shown(key.path);
        // find() ignores case, so the spelling needs its own comparison.
        EXPECT_EQ(read->path, key.path);
        EXPECT_EQ(read->values.size(), key.values.size()) << shown(key.path);
        for (const Value& value : key.values) {
            const Value* got = Hive::value(*read, value.name);
            ASSERT_NE(got, nullptr) << shown(value.name);
            // Compares the type along with the content: a dword that came back as text would
            // differ.
            EXPECT_EQ(got->data, value.data) << shown(value.name);
        }
    }
    EXPECT_EQ(back->keys().size(), hive.keys().size());
    // The lookups above say nothing about order; comparing whole files covers whatever the writer
    // makes of it.
    EXPECT_EQ(format_reg_file(*back), bytes);

    // regedit's own wrapping: no line of the file passes 80 columns.
    std::u16string text;
    // Starts behind the two bytes of the mark. The casts to unsigned char matter where char is
    // signed: the byte EB would otherwise widen to a negative number and fill the high byte with
    // ones.
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
        text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8);
    }
    // Encoding the decoded text again must give the same file, which proves the mark, the even
    // length and the decoding before any line is measured.
    ASSERT_EQ(file_bytes(text), bytes);
    std::size_t start = 0;
    // start is the first unit of the current line and end its CR, so the width leaves out the line
    // break. For "ab\r\ncd\r\n" end is 2 and then 6, and start moves to 4 and then 8.
    for (std::size_t end; (end = text.find(u"\r\n", start)) != std::u16string::npos; start = end + 2) {
        EXPECT_LE(end - start, 80u) << shown(text.substr(start, end - start));
    }
    // start now lies behind the last CRLF. It equals the text's size only if nothing follows that
    // break.
    EXPECT_EQ(start, text.size()) << "the file does not end with a line break";
}

}  // namespace
}  // namespace fenwix::platform::host_registry
