#include "installer/logfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <thread>

#include "support/file_text.h"
#include "support/temp_dir.h"

namespace fenwix {
namespace {

using log::Level;
namespace fs = std::filesystem;

TEST(LogLineFormat, PadsEachLevelWordToFiveAndKeepsTheModuleField) {
    const platform::LocalTime time{2026, 12, 14, 9, 3, 7, 41};
    struct Case {
        Level level;
        std::optional<std::string_view> module;
        std::string_view expected;
    };
    const Case cases[] = {
        {Level::Info, "FenwixInstaller", "[09:03:07.041 INFO  FenwixInstaller] Installer exiting\n"},
        {Level::Warn, "FenwixInstaller::net", "[09:03:07.041 WARN  FenwixInstaller::net] Installer exiting\n"},
        {Level::Error, "FenwixInstaller::logfile", "[09:03:07.041 ERROR FenwixInstaller::logfile] Installer exiting\n"},
        {Level::Debug, "shared::display", "[09:03:07.041 DEBUG shared::display] Installer exiting\n"},
        {Level::Info, std::nullopt, "[09:03:07.041 INFO  ] Installer exiting\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(format_log_line(time, c.level, c.module, "Installer exiting"), c.expected);
    }
    EXPECT_EQ(format_log_line({2026, 1, 1, 23, 59, 59, 999}, Level::Info, "m", "Zürich ✓"),
              "[23:59:59.999 INFO  m] Zürich ✓\n");
}

// A manifest value that reaches a message must not start a record of its own
// or turn the rest of the line around in a viewer.
TEST(LogLineFormat, ControlAndBidiCharactersInAMessageAreEscapedOntoOneLine) {
    const struct {
        std::string_view message;
        std::string_view shown;
    } cases[] = {
        {"a\n[09:03:07.041 INFO  FenwixInstaller] forged", R"(a\n[09:03:07.041 INFO  FenwixInstaller] forged)"},
        {"cr\rlf\r\ntab\t", R"(cr\rlf\r\ntab\t)"},
        {std::string_view("nul\0bell\x07" "esc\x1b" "del\x7f", 17), R"(nul\u{0}bell\u{7}esc\u{1b}del\u{7f})"},
        {"c1 \xC2\x80 \xC2\x85 \xC2\x9F, not \xC2\xA0", R"(c1 \u{80} \u{85} \u{9f}, not )" "\xC2\xA0"},
        {"ls\u2028ps\u2029", R"(ls\u{2028}ps\u{2029})"},
        {"\u202Aa\u202Bb\u202Cc\u202Dd\u202Ee", R"(\u{202a}a\u{202b}b\u{202c}c\u{202d}d\u{202e}e)"},
        {"\u2066a\u2067b\u2068c\u2069", R"(\u{2066}a\u{2067}b\u{2068}c\u{2069})"},
        {"\u200Ea\u200Fb\u061Cc", R"(\u{200e}a\u{200f}b\u{61c}c)"},
        // Their neighbours are text: the zero-width joiners and Arabic letters.
        {"a\u200Db\u200Cc\u061B\u061D", "a\u200Db\u200Cc\u061B\u061D"},
        // Neighbours of the escaped ranges, and a backslash, stay as written.
        {"\u2027\u202F\u2065\u206A C:\\Fenwix\\n", "\u2027\u202F\u2065\u206A C:\\Fenwix\\n"},
        // A truncated sequence at the end is left alone, never read past.
        {"end \xE2\x80", "end \xE2\x80"},
    };
    for (const auto& c : cases) {
        const std::string line = format_log_line({2026, 1, 1, 9, 3, 7, 41}, Level::Warn, "m", c.message);
        EXPECT_EQ(line, "[09:03:07.041 WARN  m] " + std::string(c.shown) + "\n");
        EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1);
    }
}

TEST(LogPath, ReplacesTheStemsOwnExtension) {
    struct Case {
        const char* executable;
        std::optional<const char*> log;
    };
    const Case cases[] = {
        {"/opt/setup/FenwixSetup.exe", "/opt/setup/FenwixSetup.log"},
        {"/opt/setup/Fenwix.Setup.exe", "/opt/setup/Fenwix.log"},
        {"/opt/setup/FenwixSetup", "/opt/setup/FenwixSetup.log"},
        {"/opt/setup/a.b.c.exe", "/opt/setup/a.b.log"},
        {"/opt/setup/.hidden.exe", "/opt/setup/.hidden.log"},
        {"/opt/setup/.hidden", "/opt/setup/.hidden.log"},
        {"/opt/setup/setup..exe", "/opt/setup/setup.log"},
        {"relative.exe", "relative.log"},
        {"/opt/setup/", std::nullopt},
        {"/", std::nullopt},
        {"/opt/..", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto log = log_path_for(c.executable);
        ASSERT_EQ(log.has_value(), c.log.has_value()) << c.executable;
        if (log) {
            EXPECT_EQ(*log, fs::path(*c.log)) << c.executable;
        }
    }
}

TEST(NoisyModules, DropsLibraryChatterButNotOurOwnModules) {
    for (const char* noisy : {"qml", "qml.binding", "qt.qpa.xcb", "qt.scenegraph.renderloop", "qt.core.qobject",
                              "qt.qpa.wayland.input", "shell_link", "qtx"}) {
        if (std::string_view(noisy) == "qtx") {
            EXPECT_FALSE(is_noisy_module(noisy)) << "no prefix matches " << noisy;
        } else {
            EXPECT_TRUE(is_noisy_module(noisy)) << noisy;
        }
    }
    for (const char* own : {"FenwixInstaller", "FenwixInstaller::net", "shared::display", "shared::oneclick",
                            "shared::desktop_entry", "", "default"}) {
        EXPECT_FALSE(is_noisy_module(own)) << own;
    }
}

class LogFileTest : public ::testing::Test {
protected:
    void TearDown() override { finish_log_file(); }

    fs::path executable() const { return dir_ / "FenwixSetup.exe"; }
    fs::path log_file() const { return dir_ / "FenwixSetup.log"; }

    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        std::istringstream in(test::read_file(log_file()));
        for (std::string line; std::getline(in, line);) {
            out.push_back(line);
        }
        return out;
    }

    test::TempDir dir_;
};

TEST_F(LogFileTest, ARunWithoutErrorsLeavesNoLogAndOneWithAnErrorKeepsIt) {
    init_log_file(executable());
    EXPECT_EQ(current_log_path(), log_file());
    log::info("FenwixInstaller", "step one");
    log::warn("FenwixInstaller::net", "recoverable");
    ASSERT_TRUE(fs::exists(log_file()));
    finish_log_file();
    EXPECT_FALSE(fs::exists(log_file()));
    EXPECT_EQ(current_log_path(), std::nullopt);

    init_log_file(executable());
    log::error("FenwixInstaller::install", "it broke");
    finish_log_file();
    ASSERT_TRUE(fs::exists(log_file()));
    const auto kept = lines();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_TRUE(kept[0].ends_with(" ERROR FenwixInstaller::install] it broke")) << kept[0];

    // Records after the end are formatted and dropped.
    log::error("FenwixInstaller", "too late");
    EXPECT_EQ(lines().size(), 1u);
}

TEST_F(LogFileTest, TheNextRunTruncatesTheLog) {
    test::write_file(log_file(), "an old run's line that is longer than anything written now\n");
    init_log_file(executable());
    log::error("FenwixInstaller", "fresh");
    const auto now = lines();
    ASSERT_EQ(now.size(), 1u);
    EXPECT_TRUE(now[0].ends_with("] fresh")) << now[0];
}

TEST_F(LogFileTest, NoisyRecordsNeverReachTheFileWhileOurDebugRecordsDo) {
    init_log_file(executable());
    log::write(Level::Error, "qt.qpa.xcb", "noise at error level");
    log::write(Level::Debug, "qml", "noise at debug level");
    log::debug("FenwixInstaller::net", "GET {} -> {} byte(s)", "https://x/y", 0);
    log::write(Level::Trace, "FenwixInstaller", "never written");
    log::error("FenwixInstaller", "keep the file");
    const auto written = lines();
    ASSERT_EQ(written.size(), 2u);
    EXPECT_TRUE(written[0].ends_with(" DEBUG FenwixInstaller::net] GET https://x/y -> 0 byte(s)")) << written[0];
}

TEST_F(LogFileTest, HeaderNamesTheProgramTheSystemAndTheStart) {
    init_log_file(executable());
    write_log_header(executable(), platform::SystemInfo{"Windows 11 Pro", "22631", "x86_64"});
    write_log_header(std::nullopt, platform::SystemInfo{std::nullopt, std::nullopt, "arm64"});
    log::error("FenwixInstaller", "keep");
    const auto written = lines();
    ASSERT_EQ(written.size(), 7u);
    const std::string prefix = R"(^\[\d\d:\d\d:\d\d\.\d{3} INFO  FenwixInstaller::logfile\] )";
    EXPECT_TRUE(std::regex_search(written[0], std::regex(prefix + R"(Fenwix 2\.0\.0 \(.*FenwixSetup\.exe\)$)")))
        << written[0];
    EXPECT_TRUE(std::regex_search(written[1], std::regex(prefix + R"(Windows 11 Pro \(kernel 22631\) on x86_64$)")))
        << written[1];
    EXPECT_TRUE(std::regex_search(written[2], std::regex(prefix + R"(Started \d{4}-\d\d-\d\d \d\d:\d\d:\d\d$)")))
        << written[2];
    EXPECT_TRUE(written[3].ends_with("] Fenwix 2.0.0 (unknown location)")) << written[3];
    EXPECT_TRUE(written[4].ends_with("] unknown OS (kernel unknown) on arm64")) << written[4];
}

TEST_F(LogFileTest, OneRecordSaysWhetherReleaseSignaturesAreChecked) {
    init_log_file(executable());
    write_release_signing_record({});
    // The key of the release-key tests' vectors, and its id.
    write_release_signing_record({R"(-----BEGIN PUBLIC KEY-----
MFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAENEeDAl9iIql1aKwi58qr+NHjqKwf
VPhrRur9MXztyxfH/g4nCxitVyYwSLWjmZJisJIsQjyjC//Ntl2YJozJ2Q==
-----END PUBLIC KEY-----
)"});
    log::error("FenwixInstaller", "keep");
    const auto written = lines();
    ASSERT_EQ(written.size(), 3u);
    EXPECT_TRUE(written[0].ends_with(
        " INFO  FenwixInstaller::logfile] Release signatures are not checked: this build holds no release keys"))
        << written[0];
    EXPECT_TRUE(written[1].ends_with("] Manifests must be signed by one of 1 release key(s): "
                                     "e6bd9eafe95c2c3e25e57f0f6433b56c05c6ae2c98e63d6c71fffdcf86d10568"))
        << written[1];
}

TEST_F(LogFileTest, AFolderThatCannotHoldTheLogMeansNoLogAndNoFailure) {
    // A regular file where the folder should be: creation fails even for root.
    test::write_file(dir_ / "not-a-folder", "");
    init_log_file(dir_ / "not-a-folder" / "FenwixSetup.exe");
    EXPECT_EQ(current_log_path(), std::nullopt);
    log::error("FenwixInstaller", "dropped");
    finish_log_file();

    init_log_file(fs::path("/"));  // no file name
    EXPECT_EQ(current_log_path(), std::nullopt);
    init_log_file(std::nullopt);
    EXPECT_EQ(current_log_path(), std::nullopt);
}

TEST_F(LogFileTest, LinesFromManyThreadsNeverInterleave) {
    init_log_file(executable());
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i) {
                log::info("FenwixInstaller", "thread {} line {} {}", t, i, std::string(100, 'x'));
            }
        });
    }
    for (auto& thread : threads) thread.join();
    log::error("FenwixInstaller", "keep");
    const auto written = lines();
    ASSERT_EQ(written.size(), 8u * 200u + 1u);
    const std::regex shape(R"(^\[\d\d:\d\d:\d\d\.\d{3} INFO  FenwixInstaller\] thread \d line \d+ x{100}$)");
    for (std::size_t i = 0; i + 1 < written.size(); ++i) {
        ASSERT_TRUE(std::regex_match(written[i], shape)) << written[i];
    }
}

}  // namespace
}  // namespace fenwix
