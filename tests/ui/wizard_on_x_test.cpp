// The wizard in a real X server, where Qt draws with OpenGL rather than the
// offscreen platform's software renderer: the shadow, the light edges and the
// multisampled check marks must come out there too. With
// FENWIX_SCREENSHOT_DIR set, the walk through the pages also saves a PNG of
// each page there for a person to look at.

#include <QDir>

#include "ui/wizard_fixture.h"

namespace fenwix::ui::test {
namespace {

using namespace layout;

class WizardOnX : public WizardWindow {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            GTEST_SKIP() << "needs an X display (./test.sh runs the tests under Xvfb)";
        }
        open("xcb");
    }

    void save(const QImage& image, const char* name) {
        const QString folder = qEnvironmentVariable("FENWIX_SCREENSHOT_DIR");
        if (!folder.isEmpty()) {
            QDir().mkpath(folder);
            EXPECT_TRUE(image.save(folder + "/" + name + ".png")) << name;
        }
    }
};

TEST_F(WizardOnX, TheTitleBarCastsItsShadowOntoTheBody) {
    const QImage image = grab();
    // Just below the bar the body is darker than its own colour; well below, it is not.
    const QColor page_below_bar = image.pixelColor(600, 52);
    const QColor sidebar_below_bar = image.pixelColor(100, 52);
    EXPECT_LT(page_below_bar.red(), panel.red() - 3) << page_below_bar.name().toStdString();
    EXPECT_LT(sidebar_below_bar.red(), sidebar.red() - 3) << sidebar_below_bar.name().toStdString();
    EXPECT_TRUE(near_colour(image.pixelColor(600, 50 + 4 + 15 + 6), panel));
    EXPECT_TRUE(near_colour(image.pixelColor(400, 25), title_bar)) << "the bar itself is not shaded";
}

TEST_F(WizardOnX, EveryPageIsDrawnWithItsLightEdges) {
    window_->set_install_path("/home/user/.local/share/Fenwix");
    window_->set_required_space("2.9 MB");
    window_->set_total_size("2.9 MB");
    window_->set_available_space("41.3 GB");
    window_->set_component_rows({{"Fenwix Core", "2.9 MB"}, {"Fenwix Engine", "1.2 MB"}});
    auto lines = window_->make_line_list();
    window_->set_log_lines(lines);

    struct Shot {
        int page;
        const char* name;
        const char* card;  // a card whose top-left edge must be lit
    };
    const Shot shots[] = {{0, "page0-welcome", "welcomePage"},
                          {1, "page1-location", "locationPage"},
                          {2, "page2-preview", "componentsCard"},
                          {3, "page3-installation", "logBox"},
                          {4, "page4-finished", "launchCard"}};
    for (const Shot& shot : shots) {
        SCOPED_TRACE(shot.name);
        if (shot.page == 3) {
            const char* steps[] = {"Preparing installation...", "Downloading manifest...", "Downloading Fenwix.exe...",
                                   "Verifying Fenwix.exe...", "Installing files..."};
            for (const char* step : steps) {
                lines->append(step);
            }
            window_->set_log_line_count(5);
            window_->set_install_progress(0.426f);
        }
        if (shot.page == 4) {
            window_->set_install_progress(1.0f);
            window_->set_install_finished(true);
            window_->set_install_succeeded(true);
        }
        go_to(shot.page);
        const QImage image = grab();
        save(image, shot.name);

        QQuickItem* scope = item(shot.card);
        QQuickItem* card = std::string_view(shot.card).ends_with("Page") ? scope->findChild<QQuickItem*>() : scope;
        if (std::string_view(shot.card).ends_with("Page")) {
            // The page's first card: the first child of its stack after the header.
            card = scope->childItems().at(0)->childItems().at(3);
        }
        const QPoint edge = card->mapToScene(QPointF(card->width() / 3, 0)).toPoint();
        const QColor on_edge = image.pixelColor(edge);
        const QColor inside = image.pixelColor(edge + QPoint(0, 4));
        EXPECT_GT(on_edge.red(), inside.red() + 4) << "edge " << on_edge.name().toStdString() << " inside "
                                                   << inside.name().toStdString();
    }

    window_->set_install_succeeded(false);
    window_->set_install_error("Hash mismatch for Fenwix.exe: expected 3f2a..., got 9b71...");
    settle();
    save(grab(), "page4-failed");
    EXPECT_EQ(text_of(item("finishedPage", "pageDescription")), "Fenwix could not be installed.");
}

}  // namespace
}  // namespace fenwix::ui::test
