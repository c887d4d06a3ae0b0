#pragma once

#include <array>

namespace fenwix {

// The wizard's pages in the order the user meets them. The controller moves
// between them and the window shows them; the window's QML reads these same
// names (src/ui/qt hands them to it), so no side writes a page as a bare number.
enum class WizardPage : int {
    Welcome = 0,  // the shortcut options
    Location = 1,
    Preview = 2,  // the summary of what will be installed
    Installation = 3,
    Finish = 4,
};

inline constexpr std::array<WizardPage, 5> WIZARD_PAGES{WizardPage::Welcome, WizardPage::Location,
                                                        WizardPage::Preview, WizardPage::Installation,
                                                        WizardPage::Finish};

}  // namespace fenwix
