#pragma once

#include <QObject>

#include "installer/wizard_page.h"

namespace fenwix::ui {

// What the window's QML knows from C++, by the names it has there.
namespace qml {
Q_NAMESPACE

// The controller's page names for the QML (WizardPage.Welcome ...). moc reads
// only what is spelt out in a file it is given, and the controller's header
// stays free of Qt, so the names are spelt once more here; each takes its
// value from the controller's own enumeration, so renaming a page there fails
// this build instead of letting the two drift apart.
enum class WizardPage {
    Welcome = static_cast<int>(fenwix::WizardPage::Welcome),
    Location = static_cast<int>(fenwix::WizardPage::Location),
    Preview = static_cast<int>(fenwix::WizardPage::Preview),
    Installation = static_cast<int>(fenwix::WizardPage::Installation),
    Finish = static_cast<int>(fenwix::WizardPage::Finish),
};
Q_ENUM_NS(WizardPage)
static_assert(fenwix::WIZARD_PAGES.size() == 5, "a page was added or removed: name it here as well");

}  // namespace qml

// Makes the types above known to QML under the window's own module. Done by
// hand rather than by the module's generated registration, which a static
// library can drop at link time when nothing else in it is referenced.
void register_qml_types();

}  // namespace fenwix::ui
