#include "installer/wizard_controller.h"

#include <gtest/gtest.h>

#include "support/fake_installer_window.h"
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
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ensure_product_folder(c.folder), c.expected) << c.folder;
    }
}

class WizardControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        window_ = std::make_shared<test::FakeInstallerWindow>();
        controller_.connect(window_);
    }

    test::LogCapture log_;
    test::FakeToolkit toolkit_;
    WizardController controller_{toolkit_};
    std::shared_ptr<test::FakeInstallerWindow> window_;
};

TEST_F(WizardControllerTest, BackMovesOnlyFromTheLocationAndPreviewPages) {
    const int expected_after_back[] = {0, 0, 1, 3, 4};
    for (int page = 0; page <= 4; ++page) {
        window_->page = page;
        window_->back_clicked();
        EXPECT_EQ(window_->page, expected_after_back[page]) << "from page " << page;
    }
}

TEST_F(WizardControllerTest, NextWalksThePagesAndNormalisesTheFolder) {
    window_->next_clicked();
    EXPECT_EQ(window_->page, 1);
    window_->path = "/data/games";
    window_->next_clicked();
    EXPECT_EQ(window_->page, 2);
    EXPECT_EQ(window_->path, "/data/games/Fenwix");
    window_->next_clicked();
    EXPECT_EQ(window_->page, 3);
    EXPECT_EQ(log_.messages().back(),
              "Starting install into /data/games/Fenwix (desktop shortcut: true, start menu: true)");
    window_->next_clicked();
    EXPECT_EQ(window_->page, 3) << "page 3 waits for the installation to finish";
    window_->finished = true;
    window_->next_clicked();
    EXPECT_EQ(window_->page, 4);
    window_->visible = true;
    window_->next_clicked();
    EXPECT_FALSE(window_->visible);
    EXPECT_EQ(toolkit_.quit_requests, 1);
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
