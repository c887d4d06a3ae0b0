#include "installer/wizard_pages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace fenwix {
namespace {

TEST(WizardPagesTest, EveryPageHasItsHeaderAndStepName) {
    struct Case {
        WizardPage page;
        bool succeeded;
        PageText text;
    };
    const std::vector<Case> cases{
        {WizardPage::Welcome, false,
         {"Welcome", "Welcome", "Please select additional options to include while installing Fenwix:"}},
        {WizardPage::Location, false,
         {"Location", "Location", "Choose where Fenwix will be installed on your system."}},
        {WizardPage::Preview, false,
         {"Preview", "Preview", "Fenwix is now ready to install. Here are the options you selected:"}},
        {WizardPage::Installation, true,
         {"Installation", "Installation", "Fenwix is now being installed. This might take a few minutes."}},
        {WizardPage::Finish, true, {"Finish", "Finished", "Fenwix was installed successfully on your system."}},
        {WizardPage::Finish, false, {"Finish", "Finished", "Fenwix could not be installed."}},
    };
    for (const Case& c : cases) {
        const PageText text = page_text(c.page, c.succeeded);
        EXPECT_EQ(text.step_name, c.text.step_name) << static_cast<int>(c.page);
        EXPECT_EQ(text.title, c.text.title) << static_cast<int>(c.page);
        EXPECT_EQ(text.description, c.text.description) << static_cast<int>(c.page) << " " << c.succeeded;
    }
}

TEST(WizardPagesTest, OnlyTheFinishDescriptionFollowsTheOutcome) {
    for (const WizardPage page : WIZARD_PAGES) {
        if (page != WizardPage::Finish) {
            EXPECT_EQ(page_text(page, true).description, page_text(page, false).description);
        }
    }
}

TEST(WizardPagesTest, BackAndNextFollowThePage) {
    struct Case {
        WizardPage page;
        bool finished;
        bool back_enabled;
        std::string_view next_label;
        bool next_enabled;
    };
    const std::vector<Case> cases{
        {WizardPage::Welcome, false, false, "Next", true},
        {WizardPage::Location, false, true, "Next", true},
        {WizardPage::Preview, false, true, "Install", true},
        // The installation runs: nothing to go back to, nothing to go on to.
        {WizardPage::Installation, false, false, "Next", false},
        {WizardPage::Installation, true, false, "Next", true},
        {WizardPage::Finish, true, false, "Finish", true},
        {WizardPage::Finish, false, false, "Finish", true},
    };
    for (const Case& c : cases) {
        const NavigationState state = navigation_state(c.page, c.finished);
        const std::string where = std::to_string(static_cast<int>(c.page)) + (c.finished ? " finished" : "");
        EXPECT_EQ(state.back_label, "Back") << where;
        EXPECT_EQ(state.back_enabled, c.back_enabled) << where;
        EXPECT_EQ(state.next_label, c.next_label) << where;
        EXPECT_EQ(state.next_enabled, c.next_enabled) << where;
    }
}

// The rows of the step list for each page and outcome: C current, D done,
// B both, - neither.
std::string step_rows(WizardPage page, bool finished, bool succeeded) {
    std::string rows;
    for (const WizardPage step : WIZARD_PAGES) {
        const StepState state = step_state(step, page, finished, succeeded);
        rows += state.current && state.done ? 'B' : state.current ? 'C' : state.done ? 'D' : '-';
    }
    return rows;
}

TEST(WizardPagesTest, StepsBeforeThePageAreDoneAndTheOneOfASuccessfulEndToo) {
    struct Case {
        WizardPage page;
        bool finished;
        bool succeeded;
        std::string rows;
    };
    const std::vector<Case> cases{
        {WizardPage::Welcome, false, false, "C----"},
        {WizardPage::Location, false, false, "DC---"},
        {WizardPage::Preview, false, false, "DDC--"},
        {WizardPage::Installation, false, false, "DDDC-"},
        // Ended well: the Installation step shows done while its page is still open.
        {WizardPage::Installation, true, true, "DDDB-"},
        {WizardPage::Installation, true, false, "DDDC-"},
        {WizardPage::Finish, true, true, "DDDDB"},
        {WizardPage::Finish, true, false, "DDDDC"},
        // Success without the end is not yet an end.
        {WizardPage::Installation, false, true, "DDDC-"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(step_rows(c.page, c.finished, c.succeeded), c.rows)
            << static_cast<int>(c.page) << " finished " << c.finished << " succeeded " << c.succeeded;
    }
}

TEST(WizardPagesTest, ProgressIsClampedAndRoundedHalvesAwayFromZero) {
    struct Case {
        float progress;
        double fraction;
        int percent;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<Case> cases{
        {0.0f, 0.0, 0},
        {0.426f, static_cast<double>(0.426f), 43},
        {0.994f, static_cast<double>(0.994f), 99},
        {0.995f, static_cast<double>(0.995f), 100},
        // The float nearest 0.005 lies just below it, and the bar shows the float.
        {0.005f, static_cast<double>(0.005f), 0},
        {0.425f, static_cast<double>(0.425f), 43},
        // 0.125 is exact in binary: a true half, which goes up.
        {0.125f, 0.125, 13},
        {1.0f, 1.0, 100},
        {1.5f, 1.0, 100},
        {-0.2f, 0.0, 0},
        {inf, 1.0, 100},
        {-inf, 0.0, 0},
        {std::numeric_limits<float>::quiet_NaN(), 0.0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(progress_fraction(c.progress), c.fraction) << c.progress;
        EXPECT_EQ(progress_percent(c.progress), c.percent) << c.progress;
        EXPECT_EQ(progress_text(c.progress), std::to_string(c.percent) + "%") << c.progress;
    }
}

TEST(WizardPagesTest, TheStatusListFollowsItsNewestLineOnceTheLinesOverflow) {
    // Rows are 18 high: 10 rows fill 180, and each further row scrolls by 18.
    EXPECT_EQ(status_list_offset(180, 0), 0.0);
    EXPECT_EQ(status_list_offset(180, 10), 0.0);
    EXPECT_EQ(status_list_offset(180, 11), 18.0);
    EXPECT_EQ(status_list_offset(185.5, 60), 18.0 * 60 - 185.5);
    // An empty list stays at the top.
    EXPECT_EQ(status_list_offset(0, 0), 0.0);
}

TEST(WizardPagesTest, SummaryValuesAndSpaceText) {
    EXPECT_EQ(desktop_shortcut_summary(false, true), "Yes");
    EXPECT_EQ(desktop_shortcut_summary(false, false), "No");
    // Unavailable wins over whatever the box holds.
    EXPECT_EQ(desktop_shortcut_summary(true, true), "Not available");
    EXPECT_EQ(desktop_shortcut_summary(true, false), "Not available");
    EXPECT_EQ(start_menu_summary(true), "Yes");
    EXPECT_EQ(start_menu_summary(false), "No");

    EXPECT_EQ(space_text("Calculating...", "12.5 GB"), "Calculating... required, 12.5 GB available");
    EXPECT_EQ(space_text("1.2 MB", "Unknown"), "1.2 MB required, Unknown available");
    EXPECT_EQ(space_text("", ""), " required,  available");
}

TEST(WizardPagesTest, FinishPageShowsTheOutcomesParts) {
    struct Case {
        bool succeeded;
        std::string_view error;
        bool launch;
        FinishState state;
    };
    const std::vector<Case> cases{
        {true, "", true, {false, true, true}},
        {true, "", false, {false, true, false}},
        {false, "could not register the uninstall entry: denied", true, {true, false, false}},
        // A failure without a text shows the header alone.
        {false, "", true, {false, false, false}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(finish_state(c.succeeded, c.error, c.launch), c.state)
            << c.succeeded << " '" << c.error << "' " << c.launch;
    }
}

}  // namespace
}  // namespace fenwix
