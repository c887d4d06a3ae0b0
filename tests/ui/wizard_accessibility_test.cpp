// The wizard as assistive technology sees it, through Qt's accessibility
// interfaces in the process: the tree of each page with roles, names and
// states, the actions a screen reader can run, and what it is told when the
// page changes. Qt tells assistive technology anything only while its AT-SPI
// bridge is connected, so the test runs in an X server with a session bus of
// its own (ctest starts it under dbus-run-session) and the bridge on. With FENWIX_PRINT_ACCESSIBLE_TREE set, each page's tree is
// printed as a screen reader would meet it.

#include <QAccessible>
#include <QAccessibleActionInterface>

#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "ui/accessible_pages.h"
#include "ui/wizard_fixture.h"

namespace fenwix::ui::test {
namespace {

// One element of the tree as it was when it was read.
struct Element {
    QAccessible::Role role;
    QString name;
    QString description;
    QAccessible::State state;
    // Counts from 0 for the direct children of the window; print() indents two spaces for each
    // level.
    int depth;
};

// What a screen reader was told: the event, and the focused element with the
// names of the elements above it, read when the event came.
struct Told {
    QAccessible::Event type;
    QString name;
    QString description;
    // Nearest parent first, up to the root. It shows which page a focused control belongs to when
    // the control's own texts do not say so.
    QStringList above;
    QAccessible::State state;
};
// Global because Qt takes a plain function as its update handler, which can carry no fixture
// pointer. Tests clear it just before the change they want to observe.
std::vector<Told> told;

// Qt calls this for accessibility events between SetUp and TearDown. It copies texts and state at
// once, since the element may have changed by the time a test looks; an event without an interface
// has nothing to read and is dropped.
void record(QAccessibleEvent* event) {
    QAccessibleInterface* iface = event->accessibleInterface();
    if (iface == nullptr) {
        return;
    }
    Told entry{event->type(), iface->text(QAccessible::Name), iface->text(QAccessible::Description), {}, iface->state()};
    for (QAccessibleInterface* up = iface->parent(); up != nullptr; up = up->parent()) {
        entry.above << up->text(QAccessible::Name);
    }
    told.push_back(entry);
}

// Reads the window in two ways: tree() copies every visible element at one moment, while element()
// returns a live interface whose state can change afterwards and whose actions press() can run.
// Events arrive separately, through record() into the global list.
class WizardAccessibility : public WizardWindow {
protected:
    void SetUp() override {
        // The skip leaves SetUp before any window exists. TearDown still runs then, and the base
        // class copes because it tests window_ before using it.
        if (qEnvironmentVariableIsEmpty("DISPLAY") || qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
            GTEST_SKIP() << "needs an X display and a session bus (ctest runs this under Xvfb and dbus-run-session)";
        }
        // As when a screen reader runs: the bridge serves the window.
        qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
        // The variable above must be set before this call, because the first open() in the process
        // creates the one application that all tests share.
        open("xcb");
        // Activation is only a request to the window system, hence the wait that follows. Keyboard
        // focus, which the page change test listens for, needs an active window.
        quick_->requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(quick_));
        // Asking for the window's interface brings the bridge up; it connects to the bus in the background.
        ASSERT_NE(root(), nullptr);
        ASSERT_TRUE(eventually([] { return QAccessible::isActive(); })) << "the AT-SPI bridge never came up";
        told.clear();
        // Installed only now, so events from creating the window and its pages are not recorded.
        // The button handlers set next only note names in calls_, so a pressed Next does not
        // change the page.
        QAccessible::installUpdateHandler(&record);
        record_button_calls();
    }

    void TearDown() override {
        // The handler goes first, so that hiding and releasing the window adds nothing more to the
        // list.
        QAccessible::installUpdateHandler(nullptr);
        WizardWindow::TearDown();
    }

    // The starting point of both searches. They look only below it, so the window itself is never
    // among the elements.
    QAccessibleInterface* root() const { return QAccessible::queryAccessibleInterface(quick_); }

    // The visible elements below `iface`, depth first, checking on the way
    // that every child names its parent as its parent.
    void walk(QAccessibleInterface* iface, int depth, std::vector<Element>& out) const {
        for (int index = 0; index < iface->childCount(); ++index) {
            QAccessibleInterface* child = iface->child(index);
            // A gap in the tree is reported as a failure, but the walk goes on so that one run
            // shows the remaining elements too.
            if (child == nullptr) {
                ADD_FAILURE() << "child " << index << " of " << iface->text(QAccessible::Name).toStdString()
                              << " is missing";
                continue;
            }
            QAccessibleInterface* parent = child->parent();
            // The objects are compared rather than the interface pointers, as what matters is that
            // both stand for the same item. The index check below is the same link read the other
            // way: child 2 must be found at index 2.
            EXPECT_TRUE(parent != nullptr && parent->object() == iface->object())
                << child->text(QAccessible::Name).toStdString() << " does not name its parent";
            EXPECT_EQ(iface->indexOfChild(child), index) << child->text(QAccessible::Name).toStdString();
            // This comes after the link checks, so an invisible child is still checked itself, but
            // nothing below it is checked or listed.
            if (child->state().invisible) {
                continue;
            }
            out.push_back({child->role(), child->text(QAccessible::Name), child->text(QAccessible::Description),
                           child->state(), depth});
            walk(child, depth + 1, out);
        }
    }

    std::vector<Element> tree() const {
        std::vector<Element> elements;
        walk(root(), 0, elements);
        return elements;
    }

    // The interface of the visible element with this role and name.
    QAccessibleInterface* find_element(QAccessibleInterface* from, QAccessible::Role role, const QString& name) const {
        for (int index = 0; index < from->childCount(); ++index) {
            QAccessibleInterface* child = from->child(index);
            // An invisible element hides its whole subtree, as in walk(), so a control on a page
            // that has faded out is not found.
            if (child == nullptr || child->state().invisible) {
                continue;
            }
            if (child->role() == role && child->text(QAccessible::Name) == name) {
                return child;
            }
            if (QAccessibleInterface* found = find_element(child, role, name)) {
                return found;
            }
        }
        return nullptr;
    }
    // A missing element is recorded as a failure without ending the test, and null is returned.
    // Callers that go on to use the pointer must check it; press() accepts null.
    QAccessibleInterface* element(QAccessible::Role role, const char* name) const {
        QAccessibleInterface* found = find_element(root(), role, QString::fromUtf8(name));
        EXPECT_NE(found, nullptr) << "no visible element named " << name;
        return found;
    }

    static void print(const char* page, const std::vector<Element>& elements) {
        if (qEnvironmentVariableIsEmpty("FENWIX_PRINT_ACCESSIBLE_TREE")) {
            return;
        }
        std::cout << "== " << page << "\n";
        for (const Element& e : elements) {
            std::cout << std::string(2 * e.depth, ' ') << role_name(e.role) << " \"" << e.name.toStdString() << "\"";
            if (!e.description.isEmpty()) {
                std::cout << " (" << e.description.toStdString() << ")";
            }
            if (e.state.disabled) std::cout << " disabled";
            // The checked state is printed only for checkable elements, so that a plain button
            // does not read as "not checked".
            if (e.state.checkable) std::cout << (e.state.checked ? " checked" : " not checked");
            if (e.state.selected) std::cout << " selected";
            if (e.state.focused) std::cout << " focused";
            if (e.state.defaultButton) std::cout << " default";
            std::cout << "\n";
        }
    }

    static std::string role_name(QAccessible::Role role) {
        switch (role) {
        case QAccessible::Button: return "button";
        case QAccessible::CheckBox: return "check box";
        case QAccessible::EditableText: return "edit";
        case QAccessible::StaticText: return "text";
        case QAccessible::List: return "list";
        case QAccessible::ListItem: return "list item";
        case QAccessible::ProgressBar: return "progress bar";
        case QAccessible::Grouping: return "group";
        default: return "role " + std::to_string(static_cast<int>(role));
        }
    }

    // True means the action was offered and run, not that it had an effect: a disabled Back
    // returns true and leaves calls_ empty. False means no element, no actions or no action of
    // that name. Events are processed before returning, so that pending reactions are delivered
    // before the caller looks.
    static bool press(QAccessibleInterface* iface, const QString& action) {
        QAccessibleActionInterface* actions = iface ? iface->actionInterface() : nullptr;
        if (actions == nullptr || !actions->actionNames().contains(action)) {
            return false;
        }
        actions->doAction(action);
        QCoreApplication::processEvents();
        return true;
    }

};

// Turns the roles of the shared page descriptions into Qt's. A value the switch does not list
// becomes NoRole, so its element would be searched for under no role.
QAccessible::Role qt_role(AccessibleRole role) {
    switch (role) {
    case AccessibleRole::Button: return QAccessible::Button;
    case AccessibleRole::CheckBox: return QAccessible::CheckBox;
    case AccessibleRole::EditableText: return QAccessible::EditableText;
    case AccessibleRole::StaticText: return QAccessible::StaticText;
    case AccessibleRole::List: return QAccessible::List;
    case AccessibleRole::ListItem: return QAccessible::ListItem;
    case AccessibleRole::ProgressBar: return QAccessible::ProgressBar;
    case AccessibleRole::Grouping: return QAccessible::Grouping;
    }
    return QAccessible::NoRole;
}

// Walks the described pages in one window and compares each with its description. The finished
// flags are never taken back here, so once a page sets them they also hold for the pages after it.
TEST_F(WizardAccessibility, EachPageShowsItsElementsWithRoleNameAndState) {
    set_properties_to_read(*window_);
    for (const ExpectedPage& page : expected_pages()) {
        SCOPED_TRACE(page.step);
        if (page.finished) {
            window_->set_install_finished(true);
            window_->set_install_succeeded(true);
        }
        // Returns once the other pages have faded out and are invisible; a tree read during the
        // fade could contain two pages.
        go_to(page.page);
        const std::vector<Element> elements = tree();
        print(page.step, elements);
        for (const Element& e : elements) {
            EXPECT_FALSE(e.name.isEmpty()) << "an element without a name, role " << e.role;
        }
        std::vector<ExpectedElement> expected = frame_elements();
        // The window's frame is expected around every page, so its elements are looked for again
        // each time beside the page's own.
        expected.insert(expected.end(), page.elements.begin(), page.elements.end());
        for (const ExpectedElement& want : expected) {
            SCOPED_TRACE(want.name);
            // Only presence is checked: the order does not matter and extra elements are allowed,
            // though the loop above requires that those have names too.
            const auto found = std::ranges::find_if(elements, [&](const Element& e) {
                return e.role == qt_role(want.role) && e.name == QString::fromUtf8(want.name);
            });
            ASSERT_NE(found, elements.end()) << "missing";
            // An unset expectation means the description does not care about this state, which
            // differs from expecting false.
            if (want.disabled) {
                EXPECT_EQ(static_cast<bool>(found->state.disabled), *want.disabled) << "disabled";
            }
            if (want.checked) {
                EXPECT_TRUE(found->state.checkable);
                EXPECT_EQ(static_cast<bool>(found->state.checked), *want.checked) << "checked";
            }
        }
        // The current step is the selected one, and the only one.
        const auto selected = std::ranges::count_if(elements, [](const Element& e) {
            return e.role == QAccessible::ListItem && e.state.selected;
        });
        // Together with the next check this pins the selection to the right step: exactly one list
        // item is selected, and the one named after this step is.
        EXPECT_EQ(selected, 1);
        EXPECT_TRUE(element(QAccessible::ListItem, page.step)->state().selected);
        // Only the current page is there to be read.
        const auto pages_shown = std::ranges::count_if(
            elements, [](const Element& e) { return e.role == QAccessible::Grouping; });
        EXPECT_EQ(pages_shown, 1);
    }

    // The progress bar's value in percent, the field's text as its value.
    go_to(WizardPage::Installation);
    // The bar has to be looked up on its own page, because element() passes over invisible pages.
    // The same holds for the folder field below.
    QAccessibleInterface* progress = element(QAccessible::ProgressBar, "Installation progress");
    ASSERT_NE(progress, nullptr);
    QAccessibleValueInterface* bar = progress->valueInterface();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->currentValue().toInt(), EXPECTED_PERCENT);
    EXPECT_EQ(bar->maximumValue().toInt(), 100);
    go_to(WizardPage::Location);
    QAccessibleInterface* field = element(QAccessible::EditableText, "Installation Folder");
    ASSERT_NE(field, nullptr);
    QAccessibleTextInterface* text = field->textInterface();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(0, text->characterCount()), "/home/user/.local/share/Fenwix");
    EXPECT_TRUE(field->text(QAccessible::Description).startsWith("Fenwix and its components"));
}

TEST_F(WizardAccessibility, ActionsDoWhatAClickDoesAndNothingOnADisabledControl) {
    const QString press_action = QAccessibleActionInterface::pressAction();
    const QString toggle = QAccessibleActionInterface::toggleAction();
    struct Case {
        WizardPage page;
        QAccessible::Role role;
        const char* name;
        QString action;
        // What the button handlers must have recorded, in order. An empty list stands for a
        // disabled control, whose action must reach no handler.
        std::vector<std::string> calls;
    };
    // "Install" expects "next" because it is the Next button under another label. On the
    // Installation page Next stays disabled, as this test never marks the installation as
    // finished.
    const Case cases[] = {
        {WizardPage::Welcome, QAccessible::Button, "Minimize", press_action, {"minimize"}},
        {WizardPage::Welcome, QAccessible::Button, "Maximize", press_action, {"maximize"}},
        {WizardPage::Welcome, QAccessible::Button, "Close", press_action, {"close"}},
        {WizardPage::Welcome, QAccessible::Button, "Next", press_action, {"next"}},
        {WizardPage::Welcome, QAccessible::Button, "Back", press_action, {}},
        {WizardPage::Location, QAccessible::Button, "Back", press_action, {"back"}},
        {WizardPage::Location, QAccessible::Button, "Browse...", press_action, {"browse"}},
        {WizardPage::Location, QAccessible::Button, "Reset to Default", press_action, {"reset"}},
        {WizardPage::Preview, QAccessible::Button, "Install", press_action, {"next"}},
        {WizardPage::Installation, QAccessible::Button, "Next", press_action, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        go_to(c.page);
        // Cleared for each case, so that a call left by the previous one cannot satisfy this one.
        calls_.clear();
        EXPECT_TRUE(press(element(c.role, c.name), c.action));
        EXPECT_EQ(calls_, c.calls);
    }

    // Check boxes: toggled through either action, unless unavailable.
    go_to(WizardPage::Welcome);
    // The option starts as true in a new window, so the toggle makes it false and the press makes
    // it true again. Each step checks the window's property, which shows that the change went
    // beyond the accessible state.
    EXPECT_TRUE(press(element(QAccessible::CheckBox, "Add Fenwix to Start Menu"), toggle));
    EXPECT_FALSE(window_->add_to_start_menu());
    EXPECT_TRUE(press(element(QAccessible::CheckBox, "Add Fenwix to Start Menu"), press_action));
    EXPECT_TRUE(window_->add_to_start_menu());
    EXPECT_TRUE(element(QAccessible::CheckBox, "Add Fenwix to Start Menu")->state().checked);
    window_->set_desktop_shortcut_unavailable(true);
    QAccessibleInterface* desktop = element(QAccessible::CheckBox, "Create a Desktop Shortcut");
    EXPECT_TRUE(desktop->state().disabled);
    // The results are ignored on purpose: an unavailable box may or may not still offer its
    // actions, and only the option keeping its value counts.
    press(desktop, toggle);
    press(desktop, press_action);
    EXPECT_TRUE(window_->create_desktop_shortcut()) << "an unavailable option changed";
}

TEST_F(WizardAccessibility, APageChangeTellsTheScreenReaderTheNewPagesTitle) {
    window_->set_install_path("/opt/Fenwix");
    // The page each step lands on, as the controller moves through them.
    struct Step {
        WizardPage page;
        const char* title;
    };
    const Step steps[] = {{WizardPage::Location, "Location"},
                          {WizardPage::Preview, "Preview"},
                          {WizardPage::Installation, "Installation"},
                          {WizardPage::Finish, "Finished"}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.title);
        // The flags are set before the events are cleared, so what they cause at once is not taken
        // for part of the page change.
        if (step.page == WizardPage::Finish) {
            window_->set_install_finished(true);
            window_->set_install_succeeded(true);
        }
        told.clear();
        go_to(step.page);
        // Searched from the end, because focus may pass through other elements during the change
        // and only the last place is where the reader stays.
        const auto focus = std::ranges::find_if(told.rbegin(), told.rend(),
                                                [](const Told& t) { return t.type == QAccessible::Focus; });
        ASSERT_NE(focus, told.rend()) << "the screen reader was told of no focus";
        const QString title = QString::fromLatin1(step.title);
        // Either way is enough: the focused element's description begins with the title, as in
        // "Location.", or the element lies below one named exactly "Location". The full stop keeps
        // a longer word that merely begins with the title from matching.
        EXPECT_TRUE(focus->description.startsWith(title + ".") || focus->above.contains(title))
            << "focus on " << focus->name.toStdString() << " (" << focus->description.toStdString() << ") below "
            << focus->above.join(" / ").toStdString();
    }

    // The Installation page's Next is enabled at the end, and the reader hears of it.
    window_->set_install_finished(false);
    go_to(WizardPage::Installation);
    // Emptied after the page is at rest with Next disabled, so only an event caused by the line
    // below can meet the condition.
    told.clear();
    window_->set_install_finished(true);
    // The event may come only after the event loop has run, so the list is polled. The state
    // compared is the copy taken with the event, which shows that Next was already enabled when
    // the reader was told.
    ASSERT_TRUE(eventually([] {
        return std::ranges::any_of(told, [](const Told& t) {
            return t.type == QAccessible::StateChanged && t.name == "Next" && !t.state.disabled;
        });
    }));
}

}  // namespace
}  // namespace fenwix::ui::test
