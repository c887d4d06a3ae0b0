#include "installer/startup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "support/fake_installer_window.h"
#include "support/file_text.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace fenwix {
namespace {

using test::FakeInstallerWindow;
using test::FakeToolkit;

// Services that never touch the network: the prefetch finds no plan.
class NoNetwork final : public Network {
public:
    std::expected<InstallPlan, std::string> fetch_install_plan() override {
        return std::unexpected(std::string("offline"));
    }
    std::vector<std::string> download_sources(const FileEntry&) override { return {}; }
    std::expected<void, std::string> download_file(const std::vector<std::string>&, const std::filesystem::path&,
                                                   const DownloadProgressCallback&,
                                                   const DownloadLimits&) override {
        return std::unexpected(std::string("offline"));
    }
    std::expected<void, std::string> check_room(const std::filesystem::path&, std::uint64_t) override {
        return std::unexpected(std::string("offline"));
    }
};

WizardServices services() {
    static NoNetwork network;
    WizardServices services;
    services.network = &network;
    services.volumes = [] { return std::vector<platform::Volume>{{"/", 2048}}; };
    services.start_worker = [](std::function<void()> job) { job(); };
    return services;
}

TEST(Startup, PreparesTheWindowRunsTheLoopAndEndsCleanly) {
    test::LogCapture log;
    FakeToolkit toolkit;
    bool all_callbacks_connected = false;
    toolkit.while_running = [&](FakeInstallerWindow& window) {
        all_callbacks_connected = window.move_window && window.minimize_clicked && window.maximize_clicked &&
                                  window.close_clicked && window.browse_clicked && window.reset_path_clicked &&
                                  window.install_path_edited && window.back_clicked && window.next_clicked;
        EXPECT_TRUE(window.visible);
        EXPECT_EQ(window.required, "Calculating...");
        EXPECT_EQ(window.total, "Calculating...");
        toolkit.run_posted();
        window.close_clicked();
    };

    EXPECT_EQ(run_wizard(toolkit, services()), 0);

    FakeInstallerWindow& window = *toolkit.window;
    EXPECT_TRUE(all_callbacks_connected);
    EXPECT_EQ(window.logical_width, 850.0f);
    EXPECT_EQ(window.logical_height, 580.0f);
    EXPECT_EQ(window.position, (PhysicalPosition{535, 250}));
    EXPECT_FALSE(window.shortcut_unavailable);
    EXPECT_TRUE(window.path.ends_with("/Fenwix")) << window.path;
    ASSERT_NE(window.lines, nullptr);
    EXPECT_NE(window.lines, toolkit.initial_lines) << "start-up installs a list of its own";
    EXPECT_EQ(window.lines->size(), 0u);
    EXPECT_FALSE(window.visible);
    EXPECT_EQ(toolkit.quit_requests, 1);
    EXPECT_EQ(window.available, "2.0 KB");
    EXPECT_EQ(window.total, "Unknown") << "the prefetch's answer is applied once the loop runs";
    EXPECT_EQ(log.messages(), (std::vector<std::string>{"Default install path: " + window.path,
                                                        "Could not fetch the install manifest: offline",
                                                        "Installer exiting"}));
}

TEST(Startup, TheEndWaitsForACommitUnderWay) {
    test::LogCapture log;
    FakeToolkit toolkit;
    CommitGate gate;
    std::atomic<bool> committed = false;
    std::thread installation;
    toolkit.while_running = [&](FakeInstallerWindow& window) {
        std::promise<void> entered;
        installation = std::thread([&gate, &committed, &entered] {
            const CommitGate::Pass pass = gate.enter();
            entered.set_value();
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            committed = true;
        });
        entered.get_future().wait();
        window.close_clicked();
    };
    WizardServices with_gate = services();
    with_gate.commit_gate = &gate;

    EXPECT_EQ(run_wizard(toolkit, std::move(with_gate)), 0);
    EXPECT_TRUE(committed) << "the run ended while files were being committed";
    EXPECT_FALSE(toolkit.window->visible);
    EXPECT_EQ(log.messages().back(), "Installer exiting");
    installation.join();
}

TEST(Startup, TheEndRemovesTheDownloadsItCutsOff) {
    test::LogCapture log;
    test::TempDir dir;
    const std::filesystem::path staging = dir / "Fenwix.exe.tmp";
    const std::filesystem::path other = dir / "notes.txt.tmp";
    test::write_file(other, "not a download of this run");
    FakeToolkit toolkit;
    CommitGate gate;
    toolkit.while_running = [&](FakeInstallerWindow& window) {
        gate.note_staging_file(staging);
        test::write_file(staging, "half a download");
        window.close_clicked();
    };
    WizardServices with_gate = services();
    with_gate.commit_gate = &gate;

    EXPECT_EQ(run_wizard(toolkit, std::move(with_gate)), 0);
    EXPECT_FALSE(std::filesystem::exists(staging));
    EXPECT_EQ(test::read_file(other), "not a download of this run");
}

TEST(Startup, AWindowThatCannotBeCentredOpensWhereverTheSystemPutsIt) {
    test::LogCapture log;
    FakeToolkit toolkit;
    toolkit.displays.clear();
    toolkit.while_running = [](FakeInstallerWindow& window) { window.close_clicked(); };
    EXPECT_EQ(run_wizard(toolkit, services()), 0);
    EXPECT_EQ(toolkit.window->position, (PhysicalPosition{0, 0}));
    const auto records = log.records();
    const auto warning = std::ranges::find(records, log::Level::Warn, &test::CapturedRecord::level);
    ASSERT_NE(warning, records.end());
    EXPECT_EQ(warning->module_path, "FenwixInstaller");
    EXPECT_EQ(warning->message, "Failed to center window: Could not get monitor size: No displays were reported by the system");
}

TEST(StartupDeathTest, AWindowThatCannotBeCreatedOrShownEndsWithExitCodeOne) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto run_with = [](std::string create_error, std::string show_error) {
        FakeToolkit toolkit;
        toolkit.create_error = std::move(create_error);
        toolkit.show_error = std::move(show_error);
        run_wizard(toolkit, services());
        std::exit(0);
    };
    EXPECT_EXIT(run_with("no window system", ""), ::testing::ExitedWithCode(1),
                "The Fenwix installer could not start\\.\n\nno window system\n\n"
                "This usually means the window could not be created on this machine\\.");
    EXPECT_EXIT(run_with("", "the window would not map"), ::testing::ExitedWithCode(1),
                "could not start\\.\n\nthe window would not map\n");
}

}  // namespace
}  // namespace fenwix
