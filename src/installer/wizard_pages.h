#pragma once

#include <string>
#include <string_view>

#include "installer/wizard_page.h"

namespace fenwix {

// What the wizard shows that follows from the window's properties alone:
// every window (the Qt Quick one on the host, the Win32 one on Windows) reads
// it from here instead of working it out for itself, so the two cannot come
// to disagree on a label, a rule or a rounding.

// The window's size when it opens, which is also the smallest it may become.
inline constexpr int WINDOW_WIDTH = 850;
inline constexpr int WINDOW_HEIGHT = 580;

// The window's title, in its own title bar and for the window system.
inline constexpr std::string_view WINDOW_TITLE = "Fenwix Installer";

// The header of a page, and its name in the sidebar's step list.
struct PageText {
    std::string_view step_name;
    std::string_view title;
    std::string_view description;
};

// The Finish page's description depends on the outcome; every other page has one text.
PageText page_text(WizardPage page, bool install_succeeded);

// How a step of the sidebar looks. A step can be current and done at once:
// the page an installation ended well on counts as done while it is open.
struct StepState {
    bool current = false;
    bool done = false;

    bool operator==(const StepState&) const = default;
};

StepState step_state(WizardPage step, WizardPage current_page, bool install_finished, bool install_succeeded);

// Back and Next in the footer for the page that is open.
struct NavigationState {
    std::string_view back_label;
    bool back_enabled = false;
    std::string_view next_label;
    bool next_enabled = false;

    bool operator==(const NavigationState&) const = default;
};

NavigationState navigation_state(WizardPage page, bool install_finished);

// The share of the installation done, as the progress bar draws it: 0 to 1,
// with out-of-range values at the nearer end and a value that is no number
// at all as nothing done.
double progress_fraction(float install_progress);
// The percentage beside the bar: the fraction times 100, rounded to the
// nearest whole number, halves away from zero.
int progress_percent(float install_progress);
// The same as the bar's text: "43%".
std::string progress_text(float install_progress);

// How far the status list is scrolled down so that its newest line shows at
// the bottom: 0 while every line fits. Only a new line count moves the list;
// in between the user may scroll it elsewhere.
double status_list_offset(double visible_height, int line_count);

// The values of the Preview page's option rows.
std::string_view desktop_shortcut_summary(bool desktop_shortcut_unavailable, bool create_desktop_shortcut);
std::string_view start_menu_summary(bool add_to_start_menu);

// The Location page's line under the folder: "{required} required, {available} available".
std::string space_text(std::string_view required_space, std::string_view available_space);

// What the Finish page shows beside its header.
struct FinishState {
    bool failure_details_shown = false;  // the error text, after a failure that has one
    bool launch_card_shown = false;      // the "Launch Fenwix" choice, after a success
    bool launch_note_shown = false;      // the permissions note, while the launch is chosen

    bool operator==(const FinishState&) const = default;
};

FinishState finish_state(bool install_succeeded, std::string_view install_error, bool launch_after_install);

// The fixed texts of the pages, besides their headers.
namespace wizard_text {
inline constexpr std::string_view BACK = "Back";
inline constexpr std::string_view NEXT = "Next";
inline constexpr std::string_view INSTALL = "Install";
inline constexpr std::string_view FINISH = "Finish";
inline constexpr std::string_view MINIMIZE = "Minimize";
inline constexpr std::string_view MAXIMIZE = "Maximize";
inline constexpr std::string_view RESTORE = "Restore";
inline constexpr std::string_view CLOSE = "Close";
inline constexpr std::string_view DESKTOP_SHORTCUT = "Create a Desktop Shortcut";
inline constexpr std::string_view START_MENU = "Add Fenwix to Start Menu";
inline constexpr std::string_view FOLDER_HEADING = "Installation Folder";
inline constexpr std::string_view FOLDER_EXPLANATION =
    "Fenwix and its components will be installed into the folder below. Type a path directly or use Browse to "
    "pick a folder.";
inline constexpr std::string_view BROWSE = "Browse...";
inline constexpr std::string_view RESET_TO_DEFAULT = "Reset to Default";
inline constexpr std::string_view COMPONENTS_HEADING = "Components to install";
inline constexpr std::string_view TOTAL = "Total";
inline constexpr std::string_view YES = "Yes";
inline constexpr std::string_view NO = "No";
inline constexpr std::string_view NOT_AVAILABLE = "Not available";
inline constexpr std::string_view LAUNCH = "Launch Fenwix";
inline constexpr std::string_view LAUNCH_NOTE = "Fenwix will start with the required permissions.";
// What a screen reader says for the parts that show no text of their own.
inline constexpr std::string_view STEP_LIST = "Steps";
inline constexpr std::string_view STEP_CURRENT = "Current step";
inline constexpr std::string_view STEP_DONE = "Done";
inline constexpr std::string_view PROGRESS_BAR = "Installation progress";
inline constexpr std::string_view STATUS_LIST = "Installation status";
}  // namespace wizard_text

}  // namespace fenwix
