#pragma once

// The real wizard window for tests that look at it: made by the toolkit as the
// program makes it, shown, and read back through its items and its pixels.

#include <gtest/gtest.h>

#include <QColor>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "support/log_capture.h"
#include "ui/qt/qt_installer_window.h"
#include "ui/qt/qt_toolkit.h"

namespace fenwix::ui::test {

// A colour as the layout writes it: #RRGGBB, or #RRGGBBAA when translucent.
inline QColor layout_colour(std::string_view text) {
    const auto byte = [&](std::size_t at) { return std::stoi(std::string(text.substr(at, 2)), nullptr, 16); };
    return QColor(byte(1), byte(3), byte(5), text.size() == 9 ? byte(7) : 255);
}

// `top` painted over an opaque `under`.
inline QColor over(QColor top, QColor under) {
    const double a = top.alphaF();
    const auto mix = [a](int t, int u) { return static_cast<int>(std::lround(t * a + u * (1.0 - a))); };
    return QColor(mix(top.red(), under.red()), mix(top.green(), under.green()), mix(top.blue(), under.blue()));
}

inline QColor over(const char* top, const QColor& under) { return over(layout_colour(top), under); }

// Blending in 8 bits rounds a little differently on each renderer.
inline testing::AssertionResult near_colour(QColor actual, QColor expected, int tolerance = 2) {
    const bool close = std::abs(actual.red() - expected.red()) <= tolerance &&
                       std::abs(actual.green() - expected.green()) <= tolerance &&
                       std::abs(actual.blue() - expected.blue()) <= tolerance;
    if (close) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "pixel is " << actual.name().toStdString() << ", expected "
                                       << expected.name().toStdString();
}

// Runs the event loop until `ready` holds or `limit` has passed, and says
// whether it held. Fades, colour changes and pages made in the background
// finish when a loaded machine gets round to them: a test waits for what it
// is about to look at, never for a fixed time.
template <typename Ready>
bool eventually(Ready&& ready, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const QDeadlineTimer deadline(limit);
    while (!ready()) {
        if (deadline.hasExpired()) {
            return ready();
        }
        QTest::qWait(10);
    }
    return true;
}

// The offscreen platform with one 1920 by 1080 screen, like the Xvfb one:
// its default 800 by 600 screen is smaller than the window.
inline std::string offscreen_full_hd() {
    const QString path = QDir::temp().filePath(QStringLiteral("fenwix-offscreen-%1.json").arg(QCoreApplication::applicationPid()));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(R"({"screens": [{"name": "screen", "x": 0, "y": 0, "width": 1920, "height": 1080,)"
                   R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    }
    return "offscreen:configfile=" + path.toStdString();
}

class WizardWindow : public testing::Test {
protected:
    // One application per process; `platform` is read only by the first call.
    static QtToolkit& toolkit(const std::string& platform) {
        static QtToolkit* instance = [&platform] {
            if (!platform.empty()) {
                qputenv("QT_QPA_PLATFORM", QByteArray::fromStdString(platform));
            }
            return new QtToolkit;
        }();
        return *instance;
    }

    void open(const std::string& platform) {
        auto created = toolkit(platform).create_window();
        ASSERT_TRUE(created) << (created ? "" : created.error());
        window_ = std::dynamic_pointer_cast<QtInstallerWindow>(*created);
        quick_ = window_->quick_window();
        quick_->setPosition(0, 0);
        ASSERT_TRUE(window_->show());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(quick_));
        // The pages other than the first are made once the first frame is out.
        ASSERT_TRUE(eventually([&] {
            return std::ranges::all_of(PAGE_NAMES, [&](const char* name) {
                return find(quick_->contentItem(), QString::fromLatin1(name)) != nullptr;
            });
        })) << "the pages were not all made";
    }

    void TearDown() override {
        // A broken binding or a missing file shows up only as a warning.
        for (const auto& record : log_.records()) {
            if (record.level <= log::Level::Warn) {
                ADD_FAILURE() << "warning from " << record.module_path << ": " << record.message;
            }
        }
        if (window_) {
            (void)window_->hide();
        }
        window_.reset();
        QCoreApplication::processEvents();
    }

    // Every button's handler records its name in calls_, in the order pressed.
    void record_button_calls() {
        window_->on_back_clicked([this] { calls_.push_back("back"); });
        window_->on_next_clicked([this] { calls_.push_back("next"); });
        window_->on_browse_clicked([this] { calls_.push_back("browse"); });
        window_->on_reset_path_clicked([this] { calls_.push_back("reset"); });
        window_->on_minimize_clicked([this] { calls_.push_back("minimize"); });
        window_->on_maximize_clicked([this] { calls_.push_back("maximize"); });
        window_->on_close_clicked([this] { calls_.push_back("close"); });
    }

    // The pages' object names, in the order of the wizard.
    static constexpr std::array<const char*, 5> PAGE_NAMES{"welcomePage", "locationPage", "previewPage",
                                                           "installationPage", "finishedPage"};

    // Whether `page` has faded in completely and every other page out.
    bool page_at_rest(WizardPage page) const {
        for (std::size_t index = 0; index < PAGE_NAMES.size(); ++index) {
            const QQuickItem* shown = find(quick_->contentItem(), QString::fromLatin1(PAGE_NAMES[index]));
            const bool current = index == static_cast<std::size_t>(page);
            if (shown == nullptr || (current ? shown->opacity() != 1.0 : shown->isVisible())) {
                return false;
            }
        }
        return true;
    }

    void go_to(WizardPage page) {
        window_->set_current_page(page);
        EXPECT_TRUE(eventually([&] { return page_at_rest(page); })) << "page " << static_cast<int>(page);
    }

    // The window's picture once `looks_right` holds for it, or the last one
    // taken when it never did, for the test's own checks to report on.
    template <typename Check>
    QImage grab_when(Check&& looks_right) const {
        QImage image;
        eventually([&] {
            image = grab();
            return looks_right(image);
        });
        return image;
    }

    // Whether the pixel at `at` reaches `expected`, as a colour change animates.
    testing::AssertionResult becomes(QPoint at, QColor expected, int tolerance = 2) const {
        const QImage image = grab_when([&](const QImage& shot) {
            return static_cast<bool>(near_colour(shot.pixelColor(at), expected, tolerance));
        });
        return near_colour(image.pixelColor(at), expected, tolerance);
    }

    // Searches the visual tree: items made by a Repeater or a list have no
    // QObject parent to find them by.
    static QQuickItem* find(QQuickItem* root, const QString& name) {
        for (QQuickItem* child : root->childItems()) {
            if (child->objectName() == name) {
                return child;
            }
            if (QQuickItem* found = find(child, name)) {
                return found;
            }
        }
        return nullptr;
    }

    QQuickItem* item(const char* name) const {
        QQuickItem* found = find(quick_->contentItem(), QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << "no item named " << name;
        return found;
    }

    // Looks for `name` inside the item `scope`, for names that repeat on several pages.
    QQuickItem* item(const char* scope, const char* name) const {
        QQuickItem* outer = item(scope);
        QQuickItem* found = outer ? find(outer, QString::fromLatin1(name)) : nullptr;
        EXPECT_NE(found, nullptr) << "no item named " << name << " in " << scope;
        return found;
    }

    // Every item called `name` below `root`, in drawing order.
    static QList<QQuickItem*> find_all(QQuickItem* root, const QString& name) {
        QList<QQuickItem*> found;
        for (QQuickItem* child : root->childItems()) {
            if (child->objectName() == name) {
                found << child;
            }
            found << find_all(child, name);
        }
        return found;
    }

    static QString text_of(QQuickItem* item) { return item ? item->property("text").toString() : QString(); }

    static QPoint centre(QQuickItem* item) {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }

    void click(QPoint at) {
        QTest::mouseClick(quick_, Qt::LeftButton, Qt::NoModifier, at);
        QCoreApplication::processEvents();
    }
    void click(QQuickItem* target) { click(centre(target)); }

    QImage grab() const { return quick_->grabWindow(); }
    QColor pixel(int x, int y) const { return grab().pixelColor(x, y); }

    fenwix::test::LogCapture log_;
    std::shared_ptr<QtInstallerWindow> window_;
    QQuickWindow* quick_ = nullptr;
    std::vector<std::string> calls_;  // see record_button_calls()
};

// The fixed layout, in window coordinates at 850 by 580.
namespace layout {
inline const QColor panel = layout_colour("#121216");
inline const QColor title_bar = layout_colour("#17171b");
inline const QColor sidebar = over("#00000022", panel);
inline constexpr int footer_top = 580 - 64;
inline constexpr int nav_top = footer_top + 14;
inline constexpr QPoint next_centre{850 - 24 - 54, nav_top + 18};
inline constexpr QPoint back_centre{850 - 24 - 108 - 12 - 54, nav_top + 18};
inline constexpr int step_top(int index) { return 50 + 28 + 56 + 4 + 24 + 4 + 44 * index; }
}  // namespace layout

}  // namespace fenwix::ui::test
