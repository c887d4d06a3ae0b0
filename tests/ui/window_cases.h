#pragma once

// What every window of the wizard does alike, whichever toolkit draws it:
// cases and checks that the host's window tests and the Windows window's
// tests share.

#include <gtest/gtest.h>

#include "installer/installer_window.h"
#include "installer/wizard_page.h"

namespace fenwix::ui::cases {

// Back and Next on each page, before and after the installation ended.
struct NavCase {
    WizardPage page;
    bool finished;
    bool back_enabled;
    const char* next_label;
    bool next_enabled;
};
inline constexpr NavCase NAV_CASES[] = {
    {WizardPage::Welcome, false, false, "Next", true},
    {WizardPage::Location, false, true, "Next", true},
    {WizardPage::Preview, false, true, "Install", true},
    {WizardPage::Installation, false, false, "Next", false},
    {WizardPage::Installation, true, false, "Next", true},
    {WizardPage::Finish, true, false, "Finish", true},
};

// A new window holds the interface's defaults.
inline void expect_contract_defaults(const InstallerWindow& window) {
    EXPECT_EQ(window.current_page(), WizardPage::Welcome);
    EXPECT_EQ(window.install_path(), "");
    EXPECT_TRUE(window.create_desktop_shortcut());
    EXPECT_TRUE(window.add_to_start_menu());
    EXPECT_FALSE(window.desktop_shortcut_unavailable());
    EXPECT_TRUE(window.launch_after_install());
    EXPECT_EQ(window.available_space(), "");
    EXPECT_EQ(window.required_space(), "");
    EXPECT_EQ(window.total_size(), "");
    EXPECT_TRUE(window.component_rows().empty());
    ASSERT_NE(window.log_lines(), nullptr);
    EXPECT_EQ(window.log_lines()->size(), 0u);
    EXPECT_EQ(window.log_line_count(), 0);
    EXPECT_EQ(window.install_progress(), 0.0f);
    EXPECT_FALSE(window.install_finished());
    EXPECT_FALSE(window.install_succeeded());
    EXPECT_EQ(window.install_error(), "");
}

}  // namespace fenwix::ui::cases
