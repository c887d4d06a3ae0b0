// The wizard worked with the keyboard alone, in a real X server: key presses
// go through the window system to the window as a user's do. Where focus
// starts, where Tab and Shift+Tab take it, what Space and Enter press, and
// that the focus ring is drawn only for the keyboard.

#include <QGuiApplication>

#include <string>
#include <vector>

#include "ui/wizard_fixture.h"

namespace fenwix::ui::test {
namespace {

using namespace layout;

// Each test drives one real window with key clicks and reads the outcome from the name of the item
// with active focus, from the presses gathered in calls_, or from pixels of a grabbed picture.
// Pages and flags are set directly on window_, so the keyboard is the only input under test apart
// from one mouse click. Focus can arrive some time after a page change, so a test waits with
// focus_reaches() before its first key; a key sent earlier would start from the wrong item.
class WizardKeyboard : public WizardWindow {
protected:
    void SetUp() override {
        // GTEST_SKIP returns from SetUp, so no window is opened and the test body does not run.
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            GTEST_SKIP() << "needs an X display (./test.sh runs the tests under Xvfb)";
        }
        open("xcb");
        quick_->requestActivate();
        // Qt Quick has an active focus item only while the window is active; without this wait
        // focused() could answer "(none)".
        ASSERT_TRUE(QTest::qWaitForWindowActive(quick_));
        record_button_calls();
    }

    // An unnamed item answers with its class name, so a stray focus stop shows up in a failure
    // message and in cycle() instead of being passed over.
    QString focused() const {
        const QQuickItem* item = quick_->activeFocusItem();
        if (item == nullptr) {
            return QStringLiteral("(none)");
        }
        return item->objectName().isEmpty() ? QString::fromLatin1(item->metaObject()->className()) : item->objectName();
    }

    // Whether focus comes to rest on the item called `name`.
    testing::AssertionResult focus_reaches(const char* name) const {
        if (eventually([&] { return focused() == QLatin1String(name); }, std::chrono::seconds(5))) {
            return testing::AssertionSuccess();
        }
        return testing::AssertionFailure() << "focus is on " << focused().toStdString() << ", not " << name;
    }

    // Handlers already queued run before this returns, so cycle() can read the new focus straight
    // after each press. What takes longer has to be polled for.
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(quick_, key, modifiers);
        QCoreApplication::processEvents();
    }

    // The names focus passes through with `key` from where it is until it is
    // back there, the starting point last.
    std::vector<std::string> cycle(Qt::Key with, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        const QString start = focused();
        std::vector<std::string> visited;
        // The limit ends the walk when focus never returns to its start. The list then holds 20
        // names, more than any expected order here, so the comparison fails instead of hanging.
        for (int presses = 0; presses < 20; ++presses) {
            key(with, modifiers);
            visited.push_back(focused().toStdString());
            if (focused() == start) {
                break;
            }
        }
        return visited;
    }

};

TEST_F(WizardKeyboard, EachPageStartsOnItsControlAndTabGoesThroughEveryControlInReadingOrder) {
    auto lines = window_->make_line_list();
    window_->set_log_lines(lines);
    lines->append("Preparing installation...");
    window_->set_log_line_count(1);

    struct Case {
        const char* name;
        WizardPage page;
        bool desktop_unavailable;
        bool finished;
        bool succeeded;
        const char* start;
        std::vector<std::string> tab_order;  // from the start, back to it
    };
    const std::vector<std::string> title_bar{"minimizeButton", "maximizeButton", "closeButton"};
    // Both lists are taken by value, so title_bar stays intact for the next case. Calls nest: on
    // Location the result is browse, reset, back, next, the three title bar buttons, then
    // folderInput.
    const auto then = [&](std::vector<std::string> head, std::vector<std::string> tail) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    // Controls that cannot be used are missing from the expected order: desktopShortcutRow without
    // a desktop, nextButton while installing, launchRow after a failure.
    const Case cases[] = {
        {"welcome", WizardPage::Welcome, false, false, false, "nextButton",
         then(title_bar, {"desktopShortcutRow", "startMenuRow", "nextButton"})},
        {"welcome, no desktop", WizardPage::Welcome, true, false, false, "nextButton",
         then(title_bar, {"startMenuRow", "nextButton"})},
        {"location", WizardPage::Location, false, false, false, "folderInput",
         then({"browseButton", "resetButton", "backButton", "nextButton"}, then(title_bar, {"folderInput"}))},
        {"preview", WizardPage::Preview, false, false, false, "nextButton",
         then(title_bar, {"backButton", "nextButton"})},
        {"installing", WizardPage::Installation, false, false, false, "statusList",
         then(title_bar, {"statusList"})},
        {"finished", WizardPage::Finish, false, true, true, "nextButton", then(title_bar, {"launchRow", "nextButton"})},
        {"failed", WizardPage::Finish, false, true, false, "nextButton", then(title_bar, {"nextButton"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one window, so all three flags are set every time; otherwise the
        // unavailable desktop of the second case would carry over into the later ones.
        window_->set_desktop_shortcut_unavailable(c.desktop_unavailable);
        window_->set_install_finished(c.finished);
        window_->set_install_succeeded(c.succeeded);
        // Always through another page, so that each case is a page change.
        go_to(c.page == WizardPage::Preview ? WizardPage::Welcome : WizardPage::Preview);
        go_to(c.page);
        ASSERT_TRUE(focus_reaches(c.start));
        // A complete walk ends on c.start, which is where the backward walk below has to begin.
        EXPECT_EQ(cycle(Qt::Key_Tab), c.tab_order);
        // The last name is the start itself, so it is skipped in the reversal and added at the
        // end: minimize, maximize, close, next becomes close, maximize, minimize, next.
        std::vector<std::string> backwards(c.tab_order.rbegin() + 1, c.tab_order.rend());
        backwards.push_back(c.start);
        EXPECT_EQ(cycle(Qt::Key_Backtab, Qt::ShiftModifier), backwards);
    }
}

TEST_F(WizardKeyboard, FocusIsNeverLeftOnADisabledControl) {
    // The focused box becomes unavailable: Next takes the focus.
    ASSERT_TRUE(focus_reaches("nextButton"));
    // Two steps back from Next: first startMenuRow, then desktopShortcutRow.
    key(Qt::Key_Tab, Qt::ShiftModifier);
    key(Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_TRUE(focus_reaches("desktopShortcutRow"));
    window_->set_desktop_shortcut_unavailable(true);
    EXPECT_TRUE(focus_reaches("nextButton"));

    // While the installation runs the status list has it (or its current
    // line, once it has lines); at the end, Next.
    auto lines = window_->make_line_list();
    window_->set_log_lines(lines);
    lines->append("Preparing installation...");
    window_->set_log_line_count(1);
    go_to(WizardPage::Installation);
    // hasActiveFocus() also holds for a focus scope whose child has the focus, so this passes for
    // the list and for a line inside it, where a comparison of names might not.
    EXPECT_TRUE(eventually([&] { return item("statusList")->hasActiveFocus(); }));
    window_->set_install_succeeded(true);
    window_->set_install_finished(true);
    EXPECT_TRUE(focus_reaches("nextButton"));
    key(Qt::Key_Return);
    // calls_ is not cleared in this test, so this also shows that the earlier Tab presses pressed
    // no button.
    EXPECT_EQ(calls_, std::vector<std::string>{"next"});
}

TEST_F(WizardKeyboard, SpaceAndEnterPressTheFocusedControlAndEnterElsewherePressesNext) {
    struct Case {
        const char* name;
        WizardPage page;
        int tabs;  // from the page's start; negative: Shift+Tab
        Qt::Key key;
        std::vector<std::string> calls;
        bool start_menu;  // add-to-start-menu afterwards
    };
    // One step back from Next on Welcome is startMenuRow: Space turns its value from true to false
    // and presses nothing, while Enter leaves it true and presses Next. Key_Return is the main
    // key, Key_Enter the one on the keypad.
    const Case cases[] = {
        {"Space on Next", WizardPage::Welcome, 0, Qt::Key_Space, {"next"}, true},
        {"Enter on Next", WizardPage::Welcome, 0, Qt::Key_Return, {"next"}, true},
        {"Space toggles a box", WizardPage::Welcome, -1, Qt::Key_Space, {}, false},
        {"Enter on a box is the default button", WizardPage::Welcome, -1, Qt::Key_Enter, {"next"}, true},
        {"Space on Minimize", WizardPage::Welcome, 1, Qt::Key_Space, {"minimize"}, true},
        {"Enter on Maximize", WizardPage::Welcome, 2, Qt::Key_Return, {"maximize"}, true},
        {"Space on Close", WizardPage::Welcome, 3, Qt::Key_Space, {"close"}, true},
        {"Enter in the folder field", WizardPage::Location, 0, Qt::Key_Return, {"next"}, true},
        {"Space on Browse", WizardPage::Location, 1, Qt::Key_Space, {"browse"}, true},
        {"Enter on Reset", WizardPage::Location, 2, Qt::Key_Return, {"reset"}, true},
        {"Enter on Back presses Back", WizardPage::Preview, -1, Qt::Key_Return, {"back"}, true},
        {"Enter while Next is disabled", WizardPage::Installation, 0, Qt::Key_Return, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An earlier case may have switched this off, and the expected value counts from true.
        window_->set_add_to_start_menu(true);
        // Many cases in a row use Welcome. Leaving the page first brings focus back to its start,
        // from which c.tabs is counted.
        go_to(c.page == WizardPage::Welcome ? WizardPage::Preview : WizardPage::Welcome);
        go_to(c.page);
        ASSERT_TRUE(focus_reaches(c.page == WizardPage::Location       ? "folderInput"
                                  : c.page == WizardPage::Installation ? "statusList"
                                                                       : "nextButton"));
        for (int i = 0; i < std::abs(c.tabs); ++i) {
            c.tabs > 0 ? key(Qt::Key_Tab) : key(Qt::Key_Backtab, Qt::ShiftModifier);
        }
        // Drops the presses of earlier cases, so that the comparison sees this key alone.
        calls_.clear();
        key(c.key);
        EXPECT_EQ(calls_, c.calls);
        EXPECT_EQ(window_->add_to_start_menu(), c.start_menu);
    }
}

TEST_F(WizardKeyboard, TheFolderFieldTakesTypingIncludingSpaces) {
    std::vector<std::string> edits;
    window_->on_install_path_edited([&](const std::string& text) { edits.push_back(text); });
    window_->set_install_path("/opt");
    go_to(WizardPage::Location);
    ASSERT_TRUE(focus_reaches("folderInput"));
    // Moves the cursor behind "/opt", so that the typed text is appended.
    key(Qt::Key_End);
    for (const QChar c : QStringLiteral("/My Apps")) {
        QTest::keyClick(quick_, c.toLatin1());
    }
    EXPECT_EQ(window_->install_path(), "/opt/My Apps");
    ASSERT_FALSE(edits.empty());
    // Only the last report has to be the full path; how many come before it is left open.
    EXPECT_EQ(edits.back(), "/opt/My Apps");
    EXPECT_TRUE(calls_.empty()) << "a space typed in the field pressed something";
}

TEST_F(WizardKeyboard, TheFocusRingShowsForTheKeyboardOnlyAndAClickPutsBackTheMousePicture) {
    // Taken before any key, while Next already has focus but no ring. It gives the colour beneath
    // the ring and is the picture the window must return to.
    const QImage untouched = grab();
    QQuickItem* next = item("nextButton");
    const QPoint next_top = next->mapToScene(QPointF(next->width() / 2, 0)).toPoint();
    const QColor ring = over("#ffffff55", untouched.pixelColor(next_top));

    // Focus goes away and comes back with the keyboard: the ring is drawn.
    ASSERT_TRUE(focus_reaches("nextButton"));
    // Focus ends where it began; only the way it got there has changed, and that alone must bring
    // up the ring.
    key(Qt::Key_Tab);
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_TRUE(focus_reaches("nextButton"));
    EXPECT_TRUE(becomes(next_top, ring, 3));

    // A click where nothing reacts to the pointer: the window looks as it did.
    click(QPoint(600, 470));
    // The whole picture is compared exactly, so a trace of the ring anywhere fails; shots are
    // repeated to give it time to go.
    const QImage after_click = grab_when([&](const QImage& shot) { return shot == untouched; });
    EXPECT_TRUE(after_click == untouched) << "the window differs from its mouse-only picture after a click";

    // On Location the field has focus, and only the keyboard lights it up.
    go_to(WizardPage::Location);
    ASSERT_TRUE(focus_reaches("folderInput"));
    QQuickItem* field = item("folderField");
    const QPoint field_top = field->mapToScene(QPointF(field->width() / 2, 0)).toPoint();
    // Three pixels above the field lies the background alone. The expected colour is built up from
    // it: first the field's translucent fill, then the light edge.
    const QColor under = grab().pixelColor(field_top.x(), field_top.y() - 3);
    const QColor lit = over("#ffffff55", over("#0d0d11cc", under));
    EXPECT_FALSE(near_colour(grab().pixelColor(field_top), lit, 3)) << "lit without a key or a click";
    // End types nothing, so the field lights up because a key was used and not because its text
    // changed.
    key(Qt::Key_End);
    EXPECT_TRUE(becomes(field_top, lit, 3));
}

}  // namespace
}  // namespace fenwix::ui::test
