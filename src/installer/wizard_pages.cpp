#include "installer/wizard_pages.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "installer/design_tokens.h"
#include "platform/panic.h"

namespace fenwix {
namespace {

constexpr std::array<PageText, WIZARD_PAGES.size()> PAGE_TEXTS{{
    {"Welcome", "Welcome", "Please select additional options to include while installing Fenwix:"},
    {"Location", "Location", "Choose where Fenwix will be installed on your system."},
    {"Preview", "Preview", "Fenwix is now ready to install. Here are the options you selected:"},
    {"Installation", "Installation", "Fenwix is now being installed. This might take a few minutes."},
    {"Finish", "Finished", "Fenwix was installed successfully on your system."},
}};
constexpr std::string_view FINISH_FAILED = "Fenwix could not be installed.";

std::size_t index_of(WizardPage page) {
    const auto index = static_cast<std::size_t>(page);
    if (index >= WIZARD_PAGES.size()) {
        panic("no wizard page has the index " + std::to_string(index));
    }
    return index;
}

}  // namespace

PageText page_text(WizardPage page, bool install_succeeded) {
    PageText text = PAGE_TEXTS[index_of(page)];
    if (page == WizardPage::Finish && !install_succeeded) {
        text.description = FINISH_FAILED;
    }
    return text;
}

StepState step_state(WizardPage step, WizardPage current_page, bool install_finished, bool install_succeeded) {
    const bool current = index_of(step) == index_of(current_page);
    const bool done = index_of(step) < index_of(current_page) || (current && install_finished && install_succeeded);
    return {current, done};
}

NavigationState navigation_state(WizardPage page, bool install_finished) {
    const std::string_view next = page == WizardPage::Preview  ? wizard_text::INSTALL
                                  : page == WizardPage::Finish ? wizard_text::FINISH
                                                               : wizard_text::NEXT;
    return NavigationState{
        .back_label = wizard_text::BACK,
        .back_enabled = page == WizardPage::Location || page == WizardPage::Preview,
        .next_label = next,
        .next_enabled = page != WizardPage::Installation || install_finished,
    };
}

double progress_fraction(float install_progress) {
    const double value = install_progress;
    return std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 1.0);
}

int progress_percent(float install_progress) {
    // In double, as the bar's width is worked out: 0.425f is a little above
    // 0.425 and shows 43.
    return static_cast<int>(std::lround(progress_fraction(install_progress) * 100.0));
}

std::string progress_text(float install_progress) { return std::to_string(progress_percent(install_progress)) + "%"; }

double status_list_offset(double visible_height, int line_count) {
    const double overflow = DESIGN_TOKENS.sizes.status_row_height * static_cast<double>(line_count) - visible_height;
    return std::max(0.0, overflow);
}

std::string_view desktop_shortcut_summary(bool desktop_shortcut_unavailable, bool create_desktop_shortcut) {
    if (desktop_shortcut_unavailable) {
        return wizard_text::NOT_AVAILABLE;
    }
    return create_desktop_shortcut ? wizard_text::YES : wizard_text::NO;
}

std::string_view start_menu_summary(bool add_to_start_menu) { return add_to_start_menu ? wizard_text::YES : wizard_text::NO; }

std::string space_text(std::string_view required_space, std::string_view available_space) {
    std::string text(required_space);
    text += " required, ";
    text += available_space;
    text += " available";
    return text;
}

FinishState finish_state(bool install_succeeded, std::string_view install_error, bool launch_after_install) {
    return FinishState{
        .failure_details_shown = !install_succeeded && !install_error.empty(),
        .launch_card_shown = install_succeeded,
        .launch_note_shown = install_succeeded && launch_after_install,
    };
}

}  // namespace fenwix
