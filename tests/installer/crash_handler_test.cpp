#include <gtest/gtest.h>

#include <csignal>
#include <regex>

#include "support/file_text.h"
#include "support/subprocess.h"
#include "support/temp_dir.h"

namespace fenwix {
namespace {

namespace fs = std::filesystem;

std::string probe() { return FENWIX_BINARY_DIR "/bin/crash_probe"; }

std::string last_line(const std::string& text) {
    std::string trimmed = text;
    while (!trimmed.empty() && trimmed.back() == '\n') trimmed.pop_back();
    return trimmed.substr(trimmed.rfind('\n') + 1);
}

class CrashHandlerTest : public ::testing::Test {
protected:
    test::ProcessResult run(const std::string& mode) { return test::run_process({probe(), mode, exe_.string()}); }

    test::TempDir dir_;
    fs::path exe_ = dir_ / "FenwixSetup.exe";
    fs::path log_ = dir_ / "FenwixSetup.log";
};

TEST_F(CrashHandlerTest, APanicInAWorkerIsLoggedShownAndEndsTheProcessAtOnce) {
    const auto result = run("panic-in-worker");
    EXPECT_FALSE(result.exited);
    EXPECT_EQ(result.signal, SIGABRT);
    const std::string line = last_line(test::read_file(log_));
    EXPECT_TRUE(std::regex_match(
        line, std::regex(R"(^\[\d\d:\d\d:\d\d\.\d{3} ERROR FenwixInstaller::logfile\] PANIC at )"
                         R"(.*crash_probe\.cpp:\d+:\d+: the plan cache lost its lock$)")))
        << line;
    EXPECT_EQ(result.err, "Fenwix: Fenwix hit an unexpected error and has to close.\n\nDetails were written to:\n" +
                              log_.string() + "\n");
}

TEST_F(CrashHandlerTest, AnExceptionThatEscapesAWorkerIsAnUnexpectedFailure) {
    struct Case {
        const char* mode;
        const char* message;
    };
    for (const Case c : {Case{"throw-text-in-worker", "a worker gave up"},
                         Case{"throw-non-text-in-worker", "unknown payload"}}) {
        const auto result = run(c.mode);
        EXPECT_EQ(result.signal, SIGABRT) << c.mode;
        EXPECT_TRUE(last_line(test::read_file(log_))
                        .ends_with(std::string(" ERROR FenwixInstaller::logfile] PANIC at unknown location: ") +
                                   c.message))
            << test::read_file(log_);
        EXPECT_TRUE(result.err.starts_with("Fenwix: Fenwix hit an unexpected error and has to close.")) << result.err;
    }
}

TEST_F(CrashHandlerTest, WithoutALogTheDialogLeavesOutWhereTheDetailsAre) {
    // The log's folder is a regular file, so the log cannot exist (also for root).
    test::write_file(dir_ / "blocked", "");
    const auto result = test::run_process({probe(), "panic-in-worker", (dir_ / "blocked" / "Setup.exe").string()});
    EXPECT_EQ(result.signal, SIGABRT);
    EXPECT_EQ(result.err, "Fenwix: Fenwix hit an unexpected error and has to close.\n");
}

TEST_F(CrashHandlerTest, TheFatalStartUpErrorExitsWithOneAndKeepsTheLog) {
    const auto result = run("fatal-startup");
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.exit_code, 1);
    const std::string message =
        "The Fenwix installer could not start.\n\nno display here\n\n"
        "This usually means the window could not be created on this machine.";
    EXPECT_EQ(result.err, "Fenwix: " + message + "\n\nDetails were written to:\n" + log_.string() + "\n");
    const std::string log = test::read_file(log_);
    // The dialog's lines stay one record in the log.
    std::string one_line = message;
    for (std::size_t at = 0; (at = one_line.find('\n', at)) != std::string::npos; at += 2) {
        one_line.replace(at, 1, "\\n");
    }
    EXPECT_TRUE(log.ends_with("ERROR FenwixInstaller::logfile] " + one_line + "\n")) << log;
}

TEST_F(CrashHandlerTest, AFailedWriteLosesThatRecordOnly) {
    const auto result = run("write-failure");
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.exit_code, 0);
    const std::string log = test::read_file(log_);
    EXPECT_TRUE(log.find("probe started") != std::string::npos) << log;
    EXPECT_TRUE(log.find("xxxxxxxxxx\n") == std::string::npos) << "the oversized record was written whole";
    EXPECT_TRUE(log.ends_with("] the next record is written again\n")) << log;
}

}  // namespace
}  // namespace fenwix
