#include "installer/wizard_controller.h"

#include <gtest/gtest.h>

#include "support/fake_installer_window.h"
#include "support/folder_network.h"
#include "support/log_capture.h"

namespace fenwix {
namespace {

TEST(EnsureProductFolder, JoinsFenwixUnlessTheLastComponentAlreadyIsIt) {
    struct Case {
        const char* folder;
        const char* expected;
    };
    const Case cases[] = {
        {"/games", "/games/Fenwix"},
        {"/games/", "/games/Fenwix"},
        {"/games/FENWIX", "/games/FENWIX"},
        {"/games/fenwix/", "/games/fenwix/"},
        {"/games/Fenwix2", "/games/Fenwix2/Fenwix"},
        {"/", "/Fenwix"},
        {"", "Fenwix"},
        {"Fenwix", "Fenwix"},
        // A trailing "." is a trailing separator.
        {"/games/Fenwix/.", "/games/Fenwix/."},
        {"/games/.", "/games/Fenwix"},
        {"/games/./", "/games/Fenwix"},
        {"/games/./.", "/games/Fenwix"},
        {"/.", "/Fenwix"},
        {"/games/..", "/games/../Fenwix"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ensure_product_folder(c.folder), c.expected) << c.folder;
    }
}

class WizardControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        window_ = std::make_shared<test::FakeInstallerWindow>();
        controller_.install_log_lines(*window_);
        controller_.connect(window_);
    }

    WizardServices services() {
        WizardServices services;
        services.network = &network_;
        services.volumes = [] { return std::vector<platform::Volume>{{"/", 1024}}; };
        services.run_install = [this](const InstallRequest& request, InstallReporter& reporter) {
            requests_.push_back(request);
            reporter.report_status("Preparing installation...");
            reporter.report_fraction(0.5f);
            return outcome_;
        };
        services.launch = [this](std::string_view path) { launches_.emplace_back(path); };
        // Workers run when the test says so, on the test's thread.
        services.start_worker = [this](std::function<void()> job) { workers_.push_back(std::move(job)); };
        return services;
    }

    void run_workers() {
        for (auto& job : std::exchange(workers_, {})) job();
        toolkit_.run_posted();
    }

    std::vector<std::string> shown_lines() const {
        const auto list = std::dynamic_pointer_cast<test::FakeLineList>(window_->lines);
        return list ? list->lines : std::vector<std::string>{};
    }

    test::LogCapture log_;
    test::FakeToolkit toolkit_;
    test::FolderNetwork network_;
    std::vector<InstallRequest> requests_;
    std::vector<std::string> launches_;
    InstallOutcome outcome_;
    std::vector<std::function<void()>> workers_;
    WizardController controller_{toolkit_, services()};
    std::shared_ptr<test::FakeInstallerWindow> window_;
};

TEST_F(WizardControllerTest, BackMovesOnlyFromTheLocationAndPreviewPages) {
    using enum WizardPage;
    const std::pair<WizardPage, WizardPage> cases[] = {
        {Welcome, Welcome}, {Location, Welcome}, {Preview, Location}, {Installation, Installation}, {Finish, Finish}};
    for (const auto& [from, to] : cases) {
        window_->page = from;
        window_->back_clicked();
        EXPECT_EQ(window_->page, to) << "from " << testing::PrintToString(from);
    }
}

TEST_F(WizardControllerTest, ASuccessfulRunWalksEveryPageAndLaunchesOnFinish) {
    window_->next_clicked();
    EXPECT_EQ(window_->page, WizardPage::Location);
    window_->path = "/data/games";
    window_->next_clicked();
    EXPECT_EQ(window_->page, WizardPage::Preview);
    EXPECT_EQ(window_->path, "/data/games/Fenwix");
    EXPECT_EQ(window_->available, "1.0 KB");
    window_->start_menu = false;
    window_->next_clicked();
    EXPECT_EQ(window_->page, WizardPage::Installation);
    EXPECT_EQ(log_.messages().back(),
              "Starting install into /data/games/Fenwix (desktop shortcut: true, start menu: false)");
    window_->next_clicked();
    EXPECT_EQ(window_->page, WizardPage::Installation) << "the Installation page waits for the installation to finish";

    run_workers();
    ASSERT_EQ(requests_.size(), 1u);
    EXPECT_EQ(requests_[0].install_dir, "/data/games/Fenwix");
    EXPECT_TRUE(requests_[0].desktop_shortcut);
    EXPECT_FALSE(requests_[0].start_menu);
    EXPECT_EQ(shown_lines(), std::vector<std::string>{"Preparing installation..."});
    EXPECT_EQ(window_->line_count, 1);
    EXPECT_EQ(window_->progress, 0.5f);
    EXPECT_TRUE(window_->finished);
    EXPECT_TRUE(window_->succeeded);
    EXPECT_EQ(window_->error, "");

    window_->next_clicked();
    EXPECT_EQ(window_->page, WizardPage::Finish);
    window_->visible = true;
    window_->next_clicked();
    EXPECT_EQ(launches_, std::vector<std::string>{"/data/games/Fenwix"});
    EXPECT_FALSE(window_->visible);
    EXPECT_EQ(toolkit_.quit_requests, 1);
}

// A folder picker opened before Install can still set the field afterwards;
// Finish starts the program of the folder that was installed, in the
// spelling the installation used.
TEST_F(WizardControllerTest, FinishLaunchesTheFolderTheInstallationUsed) {
    window_->page = WizardPage::Preview;
    window_->path = "/data//games/Fenwix/";
    window_->next_clicked();
    window_->path = "/elsewhere/Fenwix";
    run_workers();
    ASSERT_EQ(requests_.size(), 1u);
    EXPECT_EQ(requests_[0].install_dir, "/data//games/Fenwix/");
    window_->next_clicked();
    ASSERT_EQ(window_->page, WizardPage::Finish);
    window_->next_clicked();
    EXPECT_EQ(launches_, std::vector<std::string>{"/data/games/Fenwix"});
}

TEST_F(WizardControllerTest, AFailedInstallationShowsItsErrorAndNeverLaunches) {
    outcome_ = std::unexpected(std::string("hash mismatch for a.dll: expected x, got y"));
    window_->page = WizardPage::Preview;
    window_->next_clicked();
    run_workers();
    EXPECT_EQ(shown_lines(), (std::vector<std::string>{"Preparing installation...",
                                                       "ERROR: hash mismatch for a.dll: expected x, got y"}));
    EXPECT_TRUE(window_->finished);
    EXPECT_FALSE(window_->succeeded);
    EXPECT_EQ(window_->error, "hash mismatch for a.dll: expected x, got y");
    EXPECT_EQ(log_.records().back(), (test::CapturedRecord{log::Level::Error, "FenwixInstaller::install",
                                                           "hash mismatch for a.dll: expected x, got y"}));
    window_->next_clicked();
    window_->next_clicked();
    EXPECT_TRUE(launches_.empty());
    EXPECT_EQ(toolkit_.quit_requests, 1);
}

TEST_F(WizardControllerTest, LaunchUntickedClosesWithoutStartingAnything) {
    window_->page = WizardPage::Finish;
    window_->succeeded = true;
    window_->launch = false;
    window_->next_clicked();
    EXPECT_TRUE(launches_.empty());
    EXPECT_EQ(toolkit_.quit_requests, 1);
}

TEST_F(WizardControllerTest, LinesGoOnlyToTheListStartUpInstalled) {
    window_->page = WizardPage::Preview;
    window_->next_clicked();
    window_->lines = std::make_shared<test::FakeLineList>();  // someone replaced log-lines
    run_workers();
    EXPECT_TRUE(shown_lines().empty());
    EXPECT_EQ(window_->line_count, 0);
    EXPECT_TRUE(window_->finished) << "the outcome still arrives";
}

TEST_F(WizardControllerTest, PostsAfterTheWindowIsGoneAreDropped) {
    window_->page = WizardPage::Preview;
    window_->next_clicked();
    controller_.start_summary_prefetch(window_);
    std::weak_ptr<test::FakeInstallerWindow> gone = window_;
    window_.reset();
    run_workers();  // the install outcome and the plan find no window
    EXPECT_TRUE(gone.expired());
    EXPECT_EQ(requests_.size(), 1u);
    EXPECT_EQ(network_.plan_requests, 1);
    for (const std::string& message : log_.messages()) {
        EXPECT_FALSE(message.starts_with("Manifest ")) << "the plan was applied to no window: " << message;
    }
}

TEST_F(WizardControllerTest, EachBrowseOpensItsOwnPickerAndAlwaysJoinsFenwix) {
    window_->browse_clicked();
    window_->browse_clicked();
    EXPECT_EQ(toolkit_.picker_titles, (std::vector<std::string>{"Select Installation Folder", "Select Installation Folder"}));
    toolkit_.answer_picker(1, "/data/games/Fenwix");
    EXPECT_EQ(log_.messages(), std::vector<std::string>{"Install path picked: /data/games/Fenwix/Fenwix"})
        << "recorded where the answer arrives, before the UI thread runs";
    toolkit_.run_posted();
    EXPECT_EQ(window_->path, "/data/games/Fenwix/Fenwix");
    EXPECT_EQ(window_->available, "1.0 KB");
    toolkit_.answer_picker(0, std::nullopt);  // cancelled: nothing changes
    toolkit_.run_posted();
    EXPECT_EQ(window_->path, "/data/games/Fenwix/Fenwix");
    EXPECT_EQ(log_.messages().size(), 1u);
}

TEST_F(WizardControllerTest, AFolderPickedAfterTheWindowClosedIsStillRecorded) {
    window_->browse_clicked();
    window_.reset();
    toolkit_.answer_picker(0, "/data/games");
    toolkit_.run_posted();
    EXPECT_EQ(log_.messages(), std::vector<std::string>{"Install path picked: /data/games/Fenwix"});
}

TEST_F(WizardControllerTest, ThePrefetchedPlanFillsThePreviewPage) {
    network_.add("engine/core.dll", std::string(2048, 'x'));
    controller_.start_summary_prefetch(window_);
    EXPECT_EQ(window_->total, "") << "nothing changes before the loop runs the post";
    run_workers();
    EXPECT_EQ(window_->rows, (std::vector<ComponentRow>{{"Fenwix Engine", "2.0 KB"}}));
    EXPECT_EQ(window_->total, "2.0 KB");
    EXPECT_EQ(window_->required, "2.0 KB");
}

TEST_F(WizardControllerTest, ResetAndEditsRefreshTheFreeSpace) {
    window_->path = "relative";
    window_->install_path_edited("relative");
    EXPECT_EQ(window_->available, "Unknown");
    window_->reset_path_clicked();
    EXPECT_TRUE(window_->path.ends_with("/Fenwix")) << window_->path;
    EXPECT_EQ(window_->available, window_->path.starts_with("/") ? "1.0 KB" : "Unknown");
}

TEST_F(WizardControllerTest, TitleBarButtonsActOnTheHostWindow) {
    window_->maximize_clicked();
    EXPECT_TRUE(window_->maximized);
    window_->maximize_clicked();
    EXPECT_FALSE(window_->maximized);
    window_->minimize_clicked();
    EXPECT_TRUE(window_->minimized);
    window_->position = {100, 100};
    window_->physical = {850, 580};
    window_->move_window(5000.0f, 3.0f);
    EXPECT_EQ(window_->logical_position, (LogicalPosition{1880, 103}));
    window_->visible = true;
    window_->close_clicked();
    EXPECT_FALSE(window_->visible);
    EXPECT_EQ(toolkit_.quit_requests, 1);
}

TEST_F(WizardControllerTest, HandlersDoNothingOnceTheWindowIsGone) {
    auto next = window_->next_clicked;
    auto close = window_->close_clicked;
    window_.reset();
    next();
    close();
    EXPECT_EQ(toolkit_.quit_requests, 1) << "close still asks the loop to quit";
}

}  // namespace
}  // namespace fenwix
