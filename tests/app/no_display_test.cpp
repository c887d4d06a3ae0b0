#include <gtest/gtest.h>

#include <regex>

#include "support/file_text.h"
#include "support/subprocess.h"
#include "support/temp_dir.h"

namespace fenwix {
namespace {

namespace fs = std::filesystem;

// The real installer started where no window system is reachable.
TEST(InstallerWithoutDisplay, EndsWithExitCodeOneAndKeepsItsLog) {
    test::TempDir dir;
    const fs::path program = dir / "FenwixSetup";
    fs::copy_file(FENWIX_BINARY_DIR "/bin/FenwixSetup", program);

    const auto result = test::run_process({program.string()}, {{"HOME", dir.path().string()}, {"XDG_RUNTIME_DIR", dir.path().string()}},
                                          {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"});

    ASSERT_TRUE(result.exited) << "signal " << result.signal << "\n" << result.err;
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_TRUE(result.err.starts_with("Fenwix: The Fenwix installer could not start.\n\n")) << result.err;
    const fs::path log = dir / "FenwixSetup.log";
    EXPECT_TRUE(result.err.ends_with("\n\nDetails were written to:\n" + log.string() + "\n")) << result.err;

    const std::string text = test::read_file(log);
    const std::string first_line = text.substr(0, text.find('\n'));
    EXPECT_EQ(first_line.substr(13), " INFO  FenwixInstaller::logfile] Fenwix 2.0.0 (" + program.string() + ")");
    const std::size_t last_record = text.rfind("\n[");
    ASSERT_NE(last_record, std::string::npos);
    EXPECT_TRUE(std::regex_search(text.substr(last_record + 1),
                                  std::regex(R"(^\[[0-9:.]+ ERROR FenwixInstaller::logfile\] The Fenwix installer could not start\.)")))
        << text;
    EXPECT_TRUE(text.ends_with("This usually means the window could not be created on this machine.\n")) << text;
}

}  // namespace
}  // namespace fenwix
