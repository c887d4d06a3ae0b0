#include "ui/qt/qt_installer_window.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTest>

#include <thread>

#include <fmt/format.h>

#include "installer/logfile.h"
#include "ui/qt/qt_toolkit.h"
#include "ui/window_cases.h"
#include "support/log_capture.h"

namespace fenwix::ui {
namespace {

// One application per process: every test shares the toolkit and makes its own window.
QtToolkit& toolkit() {
    static QtToolkit* instance = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QtToolkit;
    }();
    return *instance;
}

std::shared_ptr<QtInstallerWindow> make_window() {
    auto created = toolkit().create_window();
    EXPECT_TRUE(created) << (created ? "" : created.error());
    return std::dynamic_pointer_cast<QtInstallerWindow>(*created);
}

TEST(QtInstallerWindow, StartsWithTheContractsDefaults) {
    auto window = make_window();
    ASSERT_NE(window, nullptr);
    cases::expect_contract_defaults(*window);

    QQuickWindow* quick = window->quick_window();
    ASSERT_NE(quick, nullptr);
    EXPECT_EQ(quick->title(), "Fenwix Installer");
    EXPECT_TRUE(quick->flags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(quick->color().alpha(), 0);
    EXPECT_EQ(quick->size(), QSize(850, 580));
    EXPECT_EQ(quick->minimumSize(), QSize(850, 580));
}

TEST(QtInstallerWindow, EveryPropertyNotifiesTheViewOnChangeOnly) {
    auto window = make_window();
    struct Case {
        const char* signal;
        std::function<void()> change;
    };
    const Case cases[] = {
        {SIGNAL(currentPageChanged()), [&] { window->set_current_page(WizardPage::Installation); }},
        {SIGNAL(installPathChanged()), [&] { window->set_install_path("/home/u/Fenwix"); }},
        {SIGNAL(createDesktopShortcutChanged()), [&] { window->set_create_desktop_shortcut(false); }},
        {SIGNAL(addToStartMenuChanged()), [&] { window->set_add_to_start_menu(false); }},
        {SIGNAL(desktopShortcutUnavailableChanged()), [&] { window->set_desktop_shortcut_unavailable(true); }},
        {SIGNAL(launchAfterInstallChanged()), [&] { window->set_launch_after_install(false); }},
        {SIGNAL(availableSpaceChanged()), [&] { window->set_available_space("12.0 GB"); }},
        {SIGNAL(requiredSpaceChanged()), [&] { window->set_required_space("2.9 MB"); }},
        {SIGNAL(totalSizeChanged()), [&] { window->set_total_size("2.9 MB"); }},
        {SIGNAL(logLineCountChanged()), [&] { window->set_log_line_count(4); }},
        {SIGNAL(installProgressChanged()), [&] { window->set_install_progress(0.5f); }},
        {SIGNAL(installFinishedChanged()), [&] { window->set_install_finished(true); }},
        {SIGNAL(installSucceededChanged()), [&] { window->set_install_succeeded(true); }},
        {SIGNAL(installErrorChanged()), [&] { window->set_install_error("hash mismatch"); }},
    };
    for (const Case& c : cases) {
        QSignalSpy spy(window.get(), c.signal);
        c.change();
        c.change();
        EXPECT_EQ(spy.count(), 1) << c.signal;
    }
    EXPECT_EQ(window->current_page(), WizardPage::Installation);
    EXPECT_EQ(window->install_path(), "/home/u/Fenwix");
    EXPECT_EQ(window->install_error(), "hash mismatch");
    EXPECT_EQ(window->install_progress(), 0.5f);
}

// The load's error collector must not outlive the load: pages made after the
// first frame can still warn, and that warning goes to the log.
TEST(QtInstallerWindow, AWarningAfterTheWindowLoadedGoesToTheLog) {
    auto window = make_window();
    test::LogCapture logs;
    QQmlComponent broken(qmlEngine(window->quick_window()));
    broken.setData("import QtQuick\nItem { width: undefined.size }", QUrl(QStringLiteral("qrc:/late.qml")));
    std::unique_ptr<QObject> item(broken.create());
    ASSERT_NE(item, nullptr);
    const auto records = logs.records();
    EXPECT_TRUE(std::ranges::any_of(records, [](const test::CapturedRecord& record) {
        return record.level == log::Level::Warn && record.message.find("late.qml") != std::string::npos;
    })) << ::testing::PrintToString(logs.messages());
}

// Qt reports a missing system call under Wine as an uncategorised critical
// message; a clean run must not keep its log for it.
TEST(QtToolkit, UncategorisedMessagesAreTheToolkitsAndDropped) {
    (void)toolkit();
    test::LogCapture logs;
    qCritical("EnableNonClientDpiScaling() failed for HWND 0x1 (120) (Call not implemented.)");
    qWarning("an uncategorised warning");
    const auto records = logs.records();
    ASSERT_EQ(records.size(), 2u) << ::testing::PrintToString(logs.messages());
    for (const auto& record : records) {
        EXPECT_EQ(record.module_path, QT_DEFAULT_CATEGORY_MODULE) << record.message;
        EXPECT_TRUE(is_noisy_module(record.module_path)) << record.module_path;
    }
}

TEST(QtInstallerWindow, TheViewWritesBackWhatTheUserEdits) {
    auto window = make_window();
    window->setProperty("installPath", QStringLiteral("/srv/Ünïcode/Fenwix"));
    window->setProperty("createDesktopShortcut", false);
    window->setProperty("launchAfterInstall", false);
    EXPECT_EQ(window->install_path(), "/srv/Ünïcode/Fenwix");
    EXPECT_FALSE(window->create_desktop_shortcut());
    EXPECT_FALSE(window->launch_after_install());
}

TEST(QtInstallerWindow, CallbacksReachTheLatestHandler) {
    auto window = make_window();
    std::vector<std::string> calls;
    window->on_next_clicked([&] { calls.push_back("first next"); });
    window->on_next_clicked([&] { calls.push_back("next"); });
    window->on_back_clicked([&] { calls.push_back("back"); });
    window->on_browse_clicked([&] { calls.push_back("browse"); });
    window->on_reset_path_clicked([&] { calls.push_back("reset"); });
    window->on_install_path_edited([&](const std::string& text) { calls.push_back("edited " + text); });
    window->on_minimize_clicked([&] { calls.push_back("minimize"); });
    window->on_maximize_clicked([&] { calls.push_back("maximize"); });
    window->on_close_clicked([&] { calls.push_back("close"); });
    window->on_move_window([&](float dx, float dy) { calls.push_back(fmt::format("move {} {}", dx, dy)); });

    for (const char* slot : {"nextClicked", "backClicked", "browseClicked", "resetPathClicked", "minimizeClicked",
                             "maximizeClicked", "closeClicked"}) {
        ASSERT_TRUE(QMetaObject::invokeMethod(window.get(), slot)) << slot;
    }
    QMetaObject::invokeMethod(window.get(), "installPathEdited", Q_ARG(QString, QStringLiteral("/opt/x")));
    QMetaObject::invokeMethod(window.get(), "moveWindow", Q_ARG(float, 12.5f), Q_ARG(float, -3.0f));
    EXPECT_EQ(calls, (std::vector<std::string>{"next", "back", "browse", "reset", "minimize", "maximize", "close",
                                               "edited /opt/x", "move 12.5 -3"}));
}

TEST(QtInstallerWindow, TheTitleBarsCloseButtonRaisesCloseClicked) {
    auto window = make_window();
    int closes = 0;
    window->on_close_clicked([&] { ++closes; });
    ASSERT_TRUE(window->show());
    QQuickWindow* quick = window->quick_window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(quick));
    // 16 pixels from the right edge, 34 wide, centred in the 50-pixel title bar.
    QTest::mouseClick(quick, Qt::LeftButton, Qt::NoModifier, QPoint(850 - 16 - 17, 25));
    EXPECT_EQ(closes, 1);
    QTest::mouseClick(quick, Qt::LeftButton, Qt::NoModifier, QPoint(850 - 16 - 34 - 8 - 17, 25));
    EXPECT_EQ(closes, 1) << "the maximize button is not the close button";
    ASSERT_TRUE(window->hide());
    EXPECT_FALSE(quick->isVisible());
}

TEST(QtInstallerWindow, ListsShowAppendsAndReplacements) {
    auto window = make_window();
    auto lines = window->make_line_list();
    window->set_log_lines(lines);
    EXPECT_EQ(window->log_lines(), lines);
    auto* model = qvariant_cast<QAbstractItemModel*>(window->property("logLines"));
    ASSERT_NE(model, nullptr);
    QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
    lines->append("Preparing installation...");
    lines->append("Downloading Fenwix.exe...");
    EXPECT_EQ(inserted.count(), 2);
    EXPECT_EQ(model->rowCount(), 2);
    EXPECT_EQ(model->data(model->index(1, 0)).toString(), "Downloading Fenwix.exe...");

    window->set_component_rows({{"Fenwix Core", "2.9 MB"}, {"Fenwix Engine", "500 B"}});
    auto* rows = qvariant_cast<QAbstractItemModel*>(window->property("componentRows"));
    ASSERT_NE(rows, nullptr);
    ASSERT_EQ(rows->rowCount(), 2);
    EXPECT_EQ(rows->data(rows->index(1, 0), ComponentRowModel::NameRole).toString(), "Fenwix Engine");
    EXPECT_EQ(rows->data(rows->index(1, 0), ComponentRowModel::SizeRole).toString(), "500 B");
    EXPECT_EQ(window->component_rows(), (std::vector<ComponentRow>{{"Fenwix Core", "2.9 MB"}, {"Fenwix Engine", "500 B"}}));
}

TEST(QtToolkit, ClosuresPostedFromAWorkerRunOnTheUiThreadInOrder) {
    auto window = make_window();
    const PostToUi post = toolkit().poster();
    std::vector<int> order;
    std::vector<bool> on_ui_thread;
    std::thread worker([&] {
        for (int i = 0; i < 5; ++i) {
            post([&, i] {
                order.push_back(i);
                on_ui_thread.push_back(QThread::currentThread() == qApp->thread());
            });
        }
    });
    worker.join();
    EXPECT_TRUE(order.empty()) << "nothing runs before the event loop turns";
    QCoreApplication::processEvents();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(on_ui_thread, std::vector<bool>(5, true));
}

}  // namespace
}  // namespace fenwix::ui
