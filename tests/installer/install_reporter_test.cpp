#include "installer/install_reporter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/fake_installer_window.h"

namespace fenwix {
namespace {

// A name with a right-to-left override reads backwards after it ("Fenwix" +
// U+202E + "exe.gpj" shows as "Fenwixjpg.exe"); the status list shows every
// bidirectional control as the log writes it, so the name reads in its real
// order, and leaves every other letter alone.
TEST(StatusLines, ShowBidirectionalControlsAsTheLogWritesThem) {
    struct Case {
        std::string posted;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {"Downloading Fenwix\u202Eexe.gpj", R"(Downloading Fenwix\u{202e}exe.gpj)"},
        {"WARNING: could not create a\u202Ab\u202Bc\u202Cd\u202De.lnk", R"(WARNING: could not create a\u{202a}b\u{202b}c\u{202c}d\u{202d}e.lnk)"},
        {"ERROR: hash mismatch for \u2066a\u2067b\u2068c\u2069.dll", R"(ERROR: hash mismatch for \u{2066}a\u{2067}b\u{2068}c\u{2069}.dll)"},
        {"Installing \u200Ea\u200Fb\u061Cc", R"(Installing \u{200e}a\u{200f}b\u{61c}c)"},
        // Letters of right-to-left scripts, paths and other letters stay as they are.
        {"Installing C:\\Users\\Zo\u00EB\\\u0645\u0644\u0641.dll", "Installing C:\\Users\\Zo\u00EB\\\u0645\u0644\u0641.dll"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        test::FakeInstallerWindow window;
        const auto lines = std::make_shared<test::FakeLineList>();
        window.lines = lines;
        apply_report(window, lines, ProgressReport::line(c.posted));
        EXPECT_EQ(lines->lines, std::vector<std::string>{c.shown});
    }
}

}  // namespace
}  // namespace fenwix
