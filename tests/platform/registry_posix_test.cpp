/*
 * Drives the host's registry layer through its public calls and then checks the file behind it,
 * byte for byte or section by section. Each test builds a HostHome first, since the registry calls
 * take no path and the checks find the file through `home.registry_file()`. Changes follow one
 * path: create a key, set values through it, then read the file with the tests' own reader, so a
 * mistake shared by the layer's writer and reader would still show. Refused, damaged and failed
 * cases compare the raw bytes from before and after.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "platform/registry.h"
#include "platform/text_encoding.h"
#include "support/file_size_limit.h"
#include "support/file_text.h"
#include "support/host_home.h"
#include "support/log_capture.h"
#include "support/reg_file_reader.h"

namespace fenwix {
namespace {

namespace registry = platform::registry;
using test::RegData;

// A failure is recorded with EXPECT, as ASSERT cannot be used in a function that returns a value.
// The caller then goes on with an empty UserKey. Callers that drop the result want only the write
// that creating a key causes.
registry::UserKey must_create(std::u16string_view subkey) {
    auto key = registry::create_user_key(subkey);
    EXPECT_TRUE(key.has_value()) << "status " << (key ? 0 : key.error());
    return key ? std::move(*key) : registry::UserKey{};
}

TEST(HostRegistry, WritesRegeditExportFormat) {
    test::HostHome home;
    auto key = must_create(u"Software\\Fenwix Test");
    EXPECT_EQ(registry::set_string_value(key, u"", u"default"), registry::SUCCESS);
    EXPECT_EQ(registry::set_string_value(key, u"Path", u"C:\\Apps\\\"x\""), registry::SUCCESS);
    EXPECT_EQ(registry::set_dword_value(key, u"Count", 10), registry::SUCCESS);
    EXPECT_EQ(registry::set_dword_value(key, u"Max", 0xFFFFFFFFu), registry::SUCCESS);

    // The raw bytes are checked for the little-endian byte-order mark.
    EXPECT_EQ(test::read_file(home.registry_file()).substr(0, 2), "\xFF\xFE");
    // Software was never created by name, yet as a parent it gets its own section, ahead of its
    // child. The value with the empty name is written as `@`, and values stand in the order they
    // were set. Backslashes and quotes in a text each gain a backslash, so C:\Apps\"x" becomes
    // C:\\Apps\\\"x\". A dword is eight lower-case hex digits: 10 gives 0000000a.
    EXPECT_EQ(test::reg_file_text(home.registry_file()),
              "Windows Registry Editor Version 5.00\r\n"
              "\r\n"
              "[HKEY_CURRENT_USER\\Software]\r\n"
              "\r\n"
              "[HKEY_CURRENT_USER\\Software\\Fenwix Test]\r\n"
              "@=\"default\"\r\n"
              "\"Path\"=\"C:\\\\Apps\\\\\\\"x\\\"\"\r\n"
              "\"Count\"=dword:0000000a\r\n"
              "\"Max\"=dword:ffffffff\r\n"
              "\r\n");
}

// Each change re-reads the file, so every value below also goes through the
// host's own reader once more before the last write.
TEST(HostRegistry, TextsReadBackExactlyAndCannotInjectKeysOrValues) {
    test::HostHome home;
    // Names are UTF-16 and texts UTF-8. The Injection text would, if written raw, close its own
    // quotes, end the line and open a section for an Evil key.
    const std::vector<std::pair<std::u16string, std::string>> cases = {
        {u"Empty", ""},
        {u"Quotes \"and\" \\slashes\\", "\"C:\\Program Files\\Fenwix\\Fenwix.exe\" \"%1\""},
        {u"Unicode", "Zo\xC3\xAB \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {u"Lines", "line one\r\nline two\nline three"},
        {u"Injection", "x\"\r\n[HKEY_CURRENT_USER\\Evil]\r\n\"Injected\"=\"1"},
        {u"Long line", std::string(300, 'a') + "\n" + std::string(300, 'b')},
    };
    auto key = must_create(u"Software\\Values");
    for (const auto& [name, text] : cases) {
        ASSERT_EQ(registry::set_string_value(key, name, platform::utf8_to_utf16(text)), registry::SUCCESS);
    }
    must_create(u"Software\\Later");  // one more read and rewrite of everything above

    const auto file = test::read_reg_file(home.registry_file());
    std::vector<std::string> keys;
    for (const auto& section : file.sections) {
        keys.push_back(section.key);
    }
    // Later was created last but stands before Values, so sections do not follow the order of
    // creation. Comparing the full list also proves that no Evil key came into being.
    EXPECT_EQ(keys, (std::vector<std::string>{"HKEY_CURRENT_USER\\Software", "HKEY_CURRENT_USER\\Software\\Later",
                                              "HKEY_CURRENT_USER\\Software\\Values"}));
    const auto* values = file.section("HKEY_CURRENT_USER\\Software\\Values");
    ASSERT_NE(values, nullptr);
    // Must hold before the loop, which indexes both lists with the same i.
    ASSERT_EQ(values->values.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(values->values[i].first, platform::utf16_to_utf8(cases[i].first));
        // RegData also carries the type, so a dword in place of the text would fail too.
        EXPECT_EQ(values->values[i].second, RegData(cases[i].second)) << values->values[i].first;
    }
}

TEST(HostRegistry, NamesCompareWithoutCaseAndRewritesKeepTheirPlace) {
    test::HostHome home;
    auto first = must_create(u"Software\\Classes\\Thing");
    // Only Sub is new here. The other three parts match existing keys despite their case, which
    // makes four sections in all, and the spelling used first is the one kept.
    auto second = must_create(u"SOFTWARE\\classes\\THING\\Sub");
    EXPECT_EQ(registry::set_string_value(first, u"Alpha", u"1"), registry::SUCCESS);
    EXPECT_EQ(registry::set_string_value(first, u"Beta", u"2"), registry::SUCCESS);
    // Replaces the text "1" with a dword under the same name: the value keeps its first place and
    // the spelling Alpha, while its type changes.
    EXPECT_EQ(registry::set_dword_value(first, u"ALPHA", 3), registry::SUCCESS);

    const auto file = test::read_reg_file(home.registry_file());
    ASSERT_EQ(file.sections.size(), 4u);
    EXPECT_EQ(file.sections[3].key, "HKEY_CURRENT_USER\\Software\\Classes\\Thing\\Sub");
    const auto* thing = file.section("HKEY_CURRENT_USER\\Software\\Classes\\Thing");
    ASSERT_NE(thing, nullptr);
    EXPECT_EQ(thing->values, (std::vector<std::pair<std::string, RegData>>{{"Alpha", std::uint32_t{3}},
                                                                           {"Beta", std::string("2")}}));
}

// The uninstaller reads the protocol's command and deletes whole keys; a
// deleted tree takes its subkeys, never a sibling that merely starts alike.
TEST(HostRegistry, ReadsTextValuesAndDeletesWholeTrees) {
    test::HostHome home;
    {
        // The inner block destroys both UserKey objects before the reads and deletions start.
        auto command = must_create(u"Software\\Classes\\fenwix-launcher\\shell\\open\\command");
        EXPECT_EQ(registry::set_string_value(command, u"", u"\"C:\\F\\Fenwix.exe\" \"%1\""), registry::SUCCESS);
        auto sibling = must_create(u"Software\\Classes\\fenwix-launcher2");
        EXPECT_EQ(registry::set_dword_value(sibling, u"Number", 7), registry::SUCCESS);
    }
    // Folds three outcomes into one string to compare: the text itself, "(absent)" when the key or
    // the value is missing, and "(status N)" for an error, such as 1630 for a value that is not
    // text.
    const auto value = [](std::u16string_view subkey, std::u16string_view name) {
        const auto read = registry::get_string_value(subkey, name);
        return read ? read->value_or(u"(absent)")
                    : u"(status " + platform::utf8_to_utf16(std::to_string(read.error())) + u")";
    };
    EXPECT_EQ(value(u"SOFTWARE\\classes\\Fenwix-Launcher\\shell\\open\\command", u""),
              u"\"C:\\F\\Fenwix.exe\" \"%1\"");
    EXPECT_EQ(value(u"Software\\Classes\\fenwix-launcher2", u"Number"), u"(status 1630)");
    EXPECT_EQ(value(u"Software\\Classes\\fenwix-launcher2", u"Other"), u"(absent)");
    EXPECT_EQ(value(u"Software\\Nothing", u""), u"(absent)");

    EXPECT_EQ(registry::delete_key_tree(u"Software\\CLASSES\\fenwix-launcher"), registry::SUCCESS);
    // The first call matched without regard to case and took shell\open\command along, so the same
    // tree is now reported as not found.
    EXPECT_EQ(registry::delete_key_tree(u"Software\\Classes\\fenwix-launcher"), registry::ERROR_FILE_NOT_FOUND);
    const auto file = test::read_reg_file(home.registry_file());
    std::vector<std::string> keys;
    for (const auto& section : file.sections) {
        keys.push_back(section.key);
    }
    // The parents stay, and so does fenwix-launcher2, although its name begins with the deleted
    // key's name.
    EXPECT_EQ(keys, (std::vector<std::string>{"HKEY_CURRENT_USER\\Software", "HKEY_CURRENT_USER\\Software\\Classes",
                                              "HKEY_CURRENT_USER\\Software\\Classes\\fenwix-launcher2"}));
}

TEST(HostRegistry, RefusesNamesTheFileCannotHold) {
    test::HostHome home;
    auto key = must_create(u"Software\\Fenwix");
    const std::string before = test::read_file(home.registry_file());

    // A line break is refused in a name, though a value's text may hold one.
    EXPECT_EQ(registry::set_string_value(key, u"Bad\r\n[HKEY_CURRENT_USER\\Evil]", u"x"),
              registry::ERROR_INVALID_PARAMETER);
    EXPECT_EQ(registry::set_dword_value(key, u"Bad\nName", 1), registry::ERROR_INVALID_PARAMETER);
    EXPECT_EQ(registry::create_user_key(u"Software\nEvil").error(), registry::ERROR_INVALID_PARAMETER);
    // A leading backslash and a doubled one both leave an empty part in the path, which has its
    // own status, apart from that for a line break.
    EXPECT_EQ(registry::create_user_key(u"\\Software\\Fenwix").error(), registry::ERROR_BAD_PATHNAME);
    EXPECT_EQ(registry::create_user_key(u"Software\\\\Fenwix").error(), registry::ERROR_BAD_PATHNAME);
    EXPECT_EQ(test::read_file(home.registry_file()), before);
}

TEST(HostRegistry, DamagedFileIsReportedAndLeftAlone) {
    const std::string bom = "\xFF\xFE";
    // Puts a zero byte after each character, which is UTF-16 little-endian for ASCII input only.
    const auto utf16 = [&](std::string_view ascii) {
        std::string out = bom;
        for (char c : ascii) {
            out += c;
            out += '\0';
        }
        return out;
    };
    const std::string header = "Windows Registry Editor Version 5.00\r\n\r\n";
    // Most cases start from the valid header, so that each fails for the reason it is named after.
    // A file that exists but has no bytes counts as damaged as well.
    const std::vector<std::pair<std::string, std::string>> damaged = {
        {"UTF-8 without a byte-order mark", header + "[HKEY_CURRENT_USER\\A]\r\n"},
        {"odd byte count", utf16(header) + "x"},
        {"other header", utf16("REGEDIT4\r\n\r\n")},
        {"other hive", utf16(header + "[HKEY_LOCAL_MACHINE\\Software]\r\n")},
        {"unterminated text", utf16(header + "[HKEY_CURRENT_USER\\A]\r\n\"Name\"=\"open\r\n")},
        {"value before any key", utf16(header + "\"Name\"=\"x\"\r\n")},
        {"short dword", utf16(header + "[HKEY_CURRENT_USER\\A]\r\n\"N\"=dword:1\r\n")},
        {"unknown escape", utf16(header + "[HKEY_CURRENT_USER\\A]\r\n\"N\"=\"a\\n\"\r\n")},
        {"other value type", utf16(header + "[HKEY_CURRENT_USER\\A]\r\n\"N\"=hex(2):41,00,00,00\r\n")},
        {"empty file", ""},
    };
    for (const auto& [what, bytes] : damaged) {
        SCOPED_TRACE(what);
        test::HostHome home;
        std::filesystem::create_directories(home.registry_file().parent_path());
        test::write_file(home.registry_file(), bytes);
        // Starts after the file is planted and just before the call, so that the single record
        // expected below comes from the call.
        test::LogCapture log;

        auto key = registry::create_user_key(u"Software\\Fenwix");
        ASSERT_FALSE(key.has_value());
        EXPECT_EQ(key.error(), registry::ERROR_BADDB);
        EXPECT_EQ(test::read_file(home.registry_file()), bytes);
        const auto records = log.records();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].level, log::Level::Warn);
        EXPECT_NE(records[0].message.find("is damaged and left as it is"), std::string::npos) << records[0].message;
    }
}

TEST(HostRegistry, FailedWriteKeepsThePreviousFile) {
    test::HostHome home;
    must_create(u"Software\\Existing");
    const std::string before = test::read_file(home.registry_file());
    {
        // The limit equals the present size. Adding a section for New makes the file longer, so
        // the rewrite cannot fit. The block ends the limit's lifetime before the checks that
        // follow.
        test::FileSizeLimit full(before.size());
        auto key = registry::create_user_key(u"Software\\New");
        ASSERT_FALSE(key.has_value());
        EXPECT_EQ(key.error(), registry::ERROR_DISK_FULL);
    }
    EXPECT_EQ(test::read_file(home.registry_file()), before);
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(home.registry_file().parent_path())) {
        left.push_back(entry.path().filename().string());
    }
    // Nothing else may remain in the folder, such as a half-written file from the failed attempt.
    EXPECT_EQ(left, std::vector<std::string>{"HKEY_CURRENT_USER.reg"});
}

TEST(HostRegistry, ConcurrentWritersLoseNothing) {
    test::HostHome home;
    constexpr int threads = 4;
    constexpr int values_each = 20;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        // t is captured by value because the loop changes it while the threads run. Each thread
        // opens its own key, so the creation of Shared is contested too. A failed ASSERT in here
        // leaves only this thread's lambda.
        workers.emplace_back([t] {
            auto key = registry::create_user_key(u"Software\\Shared");
            ASSERT_TRUE(key.has_value());
            for (int i = 0; i < values_each; ++i) {
                // fmt rather than "v" + std::string: GCC 12 at -O3 reports a false
                // -Wrestrict inside that operator+.
                const std::u16string name = platform::utf8_to_utf16(fmt::format("v{}_{}", t, i));
                EXPECT_EQ(registry::set_dword_value(*key, name, static_cast<std::uint32_t>(i)), registry::SUCCESS);
            }
        });
    }
    // All writes must be finished before the file is read.
    for (auto& worker : workers) {
        worker.join();
    }
    const auto file = test::read_reg_file(home.registry_file());
    const auto* shared = file.section("HKEY_CURRENT_USER\\Software\\Shared");
    ASSERT_NE(shared, nullptr);
    // The names are all distinct, so 4 * 20 = 80 values must be there. Since each change rewrites
    // the file, a writer working from an outdated read would drop another's values and lower the
    // count.
    EXPECT_EQ(shared->values.size(), static_cast<std::size_t>(threads * values_each));
    EXPECT_EQ(shared->value("v3_19"), RegData(std::uint32_t{19}));
}

}  // namespace
}  // namespace fenwix
