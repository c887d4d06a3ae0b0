// The wizard's pages on the offscreen platform: texts, states, clicks and the
// colours at fixed points of the layout. Shadows are not drawn here; the
// Xvfb test looks at those.

#include <algorithm>
#include <array>
#include <cmath>
#include <set>

#include <fmt/format.h>

#include "installer/frame_layout.h"
#include "installer/page_layout.h"
#include "installer/wizard_pages.h"
#include "ui/window_cases.h"
#include "ui/wizard_fixture.h"

namespace fenwix::ui::test {
namespace {

using namespace layout;

class Wizard : public WizardWindow {
protected:
    void SetUp() override { open(offscreen_full_hd()); }
};

TEST_F(Wizard, OpensOnTheWelcomePageWithOnlyThatPageShown) {
    EXPECT_EQ(text_of(item("welcomePage", "pageTitle")), "Welcome");
    EXPECT_EQ(text_of(item("welcomePage", "pageDescription")),
              "Please select additional options to include while installing Fenwix:");
    for (const char* page : {"welcomePage", "locationPage", "previewPage", "installationPage", "finishedPage"}) {
        const bool shown = std::string_view(page) == "welcomePage";
        EXPECT_EQ(item(page)->isVisible(), shown) << page;
        EXPECT_EQ(item(page)->opacity(), shown ? 1.0 : 0.0) << page;
    }
    EXPECT_TRUE(item("step0")->property("current").toBool());
    EXPECT_FALSE(item("backButton")->isEnabled());
    EXPECT_EQ(item("nextButton")->property("label").toString(), "Next");
    // Both options start checked.
    EXPECT_TRUE(item("desktopShortcutRow", "mark")->isVisible());
    EXPECT_TRUE(item("startMenuRow", "mark")->isVisible());
}

TEST_F(Wizard, TheFrameIsDrawnInThePalette) {
    const QImage image = grab();
    const auto at = [&](int x, int y) { return image.pixelColor(x, y); };
    EXPECT_TRUE(near_colour(at(400, 25), title_bar)) << "title bar";
    EXPECT_TRUE(near_colour(at(100, 480), sidebar)) << "sidebar";
    EXPECT_TRUE(near_colour(at(500, 470), panel)) << "page area";
    EXPECT_TRUE(near_colour(at(400, footer_top), over("#ffffff0c", panel))) << "footer separator";
    EXPECT_TRUE(near_colour(at(425, 579), over("#ffffff0c", panel))) << "window border";
    // The sidebar's edge line: the 135-degree gradient, near its start at the top
    // (below the title bar's shadow).
    EXPECT_TRUE(near_colour(at(219, 90), over("#ffffff25", sidebar), 3)) << "sidebar edge, top";
    EXPECT_TRUE(near_colour(at(219, 577), over("#ffffff0c", sidebar), 3)) << "sidebar edge, bottom";
    // The current step: the faint fill inside, the step border on its edge.
    const int step = step_top(0);
    EXPECT_TRUE(near_colour(at(100, step + 3), over("#ffffff05", sidebar))) << "current step";
    // Qt Quick draws a rectangle's fill inside its border, not under it.
    EXPECT_TRUE(near_colour(at(100, step), over("#ffffff22", sidebar))) << "current step border";
    EXPECT_TRUE(near_colour(at(100, step_top(1) + 3), sidebar)) << "next step";
    // Back disabled: faint fill and the "selected" border; Next at rest.
    EXPECT_TRUE(near_colour(at(back_centre.x() - 50, nav_top + 4), over("#ffffff05", panel))) << "Back fill";
    EXPECT_TRUE(near_colour(at(back_centre.x() - 54, nav_top + 18), over("#ffffff18", panel)))
        << "Back border";
    EXPECT_TRUE(near_colour(at(next_centre.x() - 50, nav_top + 4), over("#ffffff0c", panel))) << "Next fill";
    // The close icon is white at 0.75 on the title bar.
    EXPECT_TRUE(near_colour(at(850 - 16 - 17, 25), over(QColor(255, 255, 255, 191), title_bar), 12)) << "close icon";
}

TEST_F(Wizard, CardEdgesRunTheGradientFromTopLeftToBottomRight) {
    QQuickItem* card = item("welcomePage", "optionsCard");
    const double w = card->width();
    const double h = card->height();
    const QPoint origin = card->mapToScene(QPointF(0, 0)).toPoint();
    const QColor top_fill = over("#15151aed", panel);
    const QColor bottom_fill = over("#17171beb", panel);
    // The edge colour at (x, y) is the mix at (x + y) / (w + h) from #ffffff25 to #ffffff0c.
    const auto edge = [&](double x, double y) {
        const double t = (x + y) / (w + h);
        return QColor(255, 255, 255, static_cast<int>(std::lround(0x25 + (0x0c - 0x25) * t)));
    };
    const QImage image = grab();
    const auto at = [&](double x, double y) {
        return image.pixelColor(origin.x() + static_cast<int>(x), origin.y() + static_cast<int>(y));
    };
    EXPECT_TRUE(near_colour(at(40, 0), over(edge(40.5, 0.5), top_fill), 3)) << "top, near the start";
    EXPECT_TRUE(near_colour(at(w - 40, h - 1), over(edge(w - 39.5, h - 0.5), bottom_fill), 3)) << "bottom, near the end";
    EXPECT_TRUE(near_colour(at(0, h / 2), over(edge(0.5, h / 2), at(4, h / 2)), 3)) << "left side";
    EXPECT_TRUE(near_colour(at(w - 1, h / 2), over(edge(w - 0.5, h / 2), at(w - 5, h / 2)), 3)) << "right side";
    EXPECT_FALSE(near_colour(at(40, 0), at(w - 40, h - 1), 2)) << "the two ends differ";
}

TEST_F(Wizard, TheTitleBarCastsAShadowOntoTheBody) {
    // #000000aa blurred by 15 (a Gaussian of deviation 7.5) from a bar moved down by 4.
    const auto shade = [](double depth) {
        const double coverage = 0.5 * std::erfc(-(4.0 - depth) / (7.5 * std::sqrt(2.0)));
        return QColor(0, 0, 0, static_cast<int>(std::lround(0xaa * coverage)));
    };
    const QImage image = grab();
    for (int depth : {0, 2, 4, 8, 14, 22}) {
        SCOPED_TRACE(depth);
        EXPECT_TRUE(near_colour(image.pixelColor(600, 50 + depth), over(shade(depth + 0.5), panel)));
        EXPECT_TRUE(near_colour(image.pixelColor(100, 50 + depth), over(shade(depth + 0.5), sidebar)));
    }
    EXPECT_TRUE(near_colour(image.pixelColor(600, 50 + 30), panel)) << "the shadow has faded out";
    EXPECT_TRUE(near_colour(image.pixelColor(600, 49), title_bar)) << "the bar itself is not shaded";
}

TEST_F(Wizard, WindowButtonsLightUpUnderThePointerAndReportClicks) {
    std::vector<std::string> calls;
    window_->on_minimize_clicked([&] { calls.push_back("minimize"); });
    window_->on_maximize_clicked([&] { calls.push_back("maximize"); });
    window_->on_close_clicked([&] { calls.push_back("close"); });

    const QPoint corner_of_minimize(850 - 16 - 3 * 34 - 2 * 8 + 3, 8 + 3);
    EXPECT_TRUE(near_colour(pixel(corner_of_minimize.x(), corner_of_minimize.y()), title_bar));
    QTest::mouseMove(quick_, corner_of_minimize);
    EXPECT_TRUE(becomes(corner_of_minimize, over("#ffffff0c", title_bar)));

    for (const char* name : {"minimizeButton", "maximizeButton", "closeButton"}) {
        click(item(name));
    }
    EXPECT_EQ(calls, (std::vector<std::string>{"minimize", "maximize", "close"}));
}

TEST_F(Wizard, MaximizingSwapsTheIconAndStretchesOnlyThePageColumn) {
    QQuickItem* icon = item("maximizeButton", "icon");
    const auto shown = [&] { return icon->property("source").toUrl().fileName().toStdString(); };
    EXPECT_EQ(shown(), "maximize.png");
    quick_->showMaximized();
    ASSERT_TRUE(eventually([&] { return quick_->visibility() == QWindow::Maximized && quick_->width() > 850; }));
    EXPECT_TRUE(eventually([&] { return shown() == "restore.png"; })) << shown();
    ASSERT_GT(quick_->width(), 850);
    EXPECT_TRUE(eventually([&] { return item("pageArea")->width() == quick_->width() - 220; }))
        << item("pageArea")->width() << " in a window " << quick_->width() << " wide";
    EXPECT_EQ(item("step0")->parentItem()->parentItem()->width(), 220);
    EXPECT_EQ(item("titleBar")->height(), 50);
    EXPECT_EQ(item("nextButton")->mapToScene(QPointF(108, 0)).x(), quick_->width() - 24);
    quick_->showNormal();
    EXPECT_TRUE(eventually([&] { return quick_->visibility() == QWindow::Windowed; }));
    EXPECT_TRUE(eventually([&] { return shown() == "maximize.png"; })) << shown();
}

TEST_F(Wizard, DraggingTheTitleBarReportsTheOffsetFromThePress) {
    std::vector<std::pair<float, float>> moves;
    window_->on_move_window([&](float dx, float dy) { moves.emplace_back(dx, dy); });
    QTest::mousePress(quick_, Qt::LeftButton, Qt::NoModifier, QPoint(300, 20));
    QTest::mouseMove(quick_, QPoint(320, 27));
    QTest::mouseMove(quick_, QPoint(290, 10));
    QTest::mouseRelease(quick_, Qt::LeftButton, Qt::NoModifier, QPoint(290, 10));
    QTest::mouseMove(quick_, QPoint(310, 30));
    EXPECT_EQ(moves, (std::vector<std::pair<float, float>>{{20.0f, 7.0f}, {-10.0f, -10.0f}}));
}

TEST_F(Wizard, BackAndNextFollowThePage) {
    int backs = 0;
    int nexts = 0;
    window_->on_back_clicked([&] { ++backs; });
    window_->on_next_clicked([&] { ++nexts; });
    for (const cases::NavCase& c : cases::NAV_CASES) {
        SCOPED_TRACE(fmt::format("page {}, finished {}", static_cast<int>(c.page), c.finished));
        window_->set_install_finished(c.finished);
        go_to(c.page);
        QQuickItem* back = item("backButton");
        QQuickItem* next = item("nextButton");
        EXPECT_EQ(back->property("label").toString(), "Back");
        EXPECT_EQ(back->isEnabled(), c.back_enabled);
        EXPECT_EQ(next->property("label").toString(), c.next_label);
        EXPECT_EQ(next->isEnabled(), c.next_enabled);

        const QColor back_fill = c.back_enabled ? panel : over("#ffffff05", panel);
        const QColor next_fill = over(c.next_enabled ? "#ffffff0c" : "#ffffff05", panel);
        const QPoint back_inside(back_centre.x() - 50, nav_top + 4);
        const QPoint next_inside(next_centre.x() - 50, nav_top + 4);
        const QImage image = grab_when([&](const QImage& shot) {
            return near_colour(shot.pixelColor(back_inside), back_fill) && near_colour(shot.pixelColor(next_inside), next_fill);
        });
        EXPECT_TRUE(near_colour(image.pixelColor(back_inside), back_fill)) << "Back fill";
        EXPECT_TRUE(near_colour(image.pixelColor(next_inside), next_fill)) << "Next fill";

        const int backs_before = backs;
        const int nexts_before = nexts;
        click(back_centre);
        click(next_centre);
        QTest::mouseMove(quick_, QPoint(400, 300));  // no hover on the next row's colours
        EXPECT_EQ(backs - backs_before, c.back_enabled ? 1 : 0);
        EXPECT_EQ(nexts - nexts_before, c.next_enabled ? 1 : 0);
    }
}

TEST_F(Wizard, NavigationLabelsAndHoverColours) {
    go_to(WizardPage::Location);
    // Enabled: Back grey, Next white; each brightens its fill under the pointer.
    EXPECT_EQ(item("backButton", "label")->property("color").value<QColor>(), layout_colour("#aaaaaa"));
    EXPECT_EQ(item("nextButton", "label")->property("color").value<QColor>(), layout_colour("#ffffff"));
    QTest::mouseMove(quick_, back_centre + QPoint(-50, -14));
    EXPECT_TRUE(becomes(QPoint(back_centre.x() - 50, nav_top + 4), over("#ffffff10", panel)));
    QTest::mouseMove(quick_, next_centre + QPoint(-50, -14));
    EXPECT_TRUE(becomes(QPoint(next_centre.x() - 50, nav_top + 4), over("#ffffff20", panel)));
    go_to(WizardPage::Installation);
    EXPECT_EQ(item("backButton", "label")->property("color").value<QColor>(), layout_colour("#ffffff33"));
    EXPECT_EQ(item("nextButton", "label")->property("color").value<QColor>(), layout_colour("#ffffff33"));
}

struct StepCase {
    WizardPage page;
    bool finished;
    bool succeeded;
    const char* done;  // one character per step: d done, . not
};

TEST_F(Wizard, StepRowsShowTheCurrentAndTheDoneSteps) {
    using enum WizardPage;
    const StepCase cases[] = {
        {Welcome, false, false, "....."},     {Preview, false, false, "dd..."}, {Installation, false, false, "ddd.."},
        {Installation, true, true, "dddd."},  {Installation, true, false, "ddd.."},
        {Finish, true, true, "ddddd"},        {Finish, true, false, "dddd."},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(fmt::format("page {}, finished {}, succeeded {}", static_cast<int>(c.page), c.finished, c.succeeded));
        window_->set_install_finished(c.finished);
        window_->set_install_succeeded(c.succeeded);
        go_to(c.page);
        const auto fill_of = [&](int step) {
            const bool done = c.done[step] == 'd';
            const bool current = step == static_cast<int>(c.page);
            return done ? over("#ffffff0c", sidebar) : current ? over("#ffffff05", sidebar) : sidebar;
        };
        const QImage image = grab_when([&](const QImage& shot) {
            for (int step = 0; step < 5; ++step) {
                if (!near_colour(shot.pixelColor(60, step_top(step) + 3), fill_of(step))) {
                    return false;
                }
            }
            return true;
        });
        for (int step = 0; step < 5; ++step) {
            const std::string name = "step" + std::to_string(step);
            QQuickItem* row = item(name.c_str());
            const bool done = c.done[step] == 'd';
            const bool current = step == static_cast<int>(c.page);
            EXPECT_EQ(row->property("current").toBool(), current) << name;
            EXPECT_EQ(row->property("done").toBool(), done) << name;
            EXPECT_EQ(item(name.c_str(), "stepMark")->isVisible(), done) << name;
            EXPECT_EQ(text_of(item(name.c_str(), "stepName")),
                      (std::array{"Welcome", "Location", "Preview", "Installation", "Finish"}[step]));
            EXPECT_TRUE(near_colour(image.pixelColor(60, step_top(step) + 3), fill_of(step))) << name;
            const QColor name_colour = item(name.c_str(), "stepName")->property("color").value<QColor>();
            EXPECT_EQ(name_colour, layout_colour(current ? "#ffffff" : "#aaaaaa")) << name;
        }
    }
}

TEST_F(Wizard, SwitchingPagesQuicklyLeavesOnlyTheCurrentPageShown) {
    // Each switch comes while the page before it is still fading in.
    const auto fading_in = [&](const char* page) {
        return eventually([&] { return item(page)->opacity() > 0.0; }) && item(page)->opacity() < 1.0;
    };
    window_->set_current_page(WizardPage::Location);
    EXPECT_TRUE(fading_in("locationPage"));
    window_->set_current_page(WizardPage::Preview);
    EXPECT_TRUE(fading_in("previewPage"));
    window_->set_current_page(WizardPage::Location);
    EXPECT_TRUE(eventually([&] { return page_at_rest(WizardPage::Location); }));
    for (const char* page : PAGE_NAMES) {
        const bool shown = std::string_view(page) == "locationPage";
        EXPECT_EQ(item(page)->isVisible(), shown) << page;
        EXPECT_EQ(item(page)->opacity(), shown ? 1.0 : 0.0) << page;
    }
    // Only the shown page takes clicks: Browse answers, the Welcome rows beneath it do not.
    int browses = 0;
    window_->on_browse_clicked([&] { ++browses; });
    click(item("browseButton"));
    EXPECT_EQ(browses, 1);
    EXPECT_TRUE(window_->create_desktop_shortcut());
    EXPECT_TRUE(window_->add_to_start_menu());
}

TEST_F(Wizard, WelcomeOptionsToggleOnClickUnlessUnavailable) {
    QQuickItem* desktop = item("desktopShortcutRow");
    QQuickItem* start_menu = item("startMenuRow");
    click(desktop);
    click(start_menu);
    EXPECT_FALSE(window_->create_desktop_shortcut());
    EXPECT_FALSE(window_->add_to_start_menu());
    EXPECT_FALSE(item("desktopShortcutRow", "mark")->isVisible());
    // Unchecked box: no fill, the light border.
    const QPoint box = item("startMenuRow", "box")->mapToScene(QPointF(0, 0)).toPoint();
    const QColor card_inside = grab().pixelColor(box + QPoint(-3, 8));
    const QPoint box_inside = box + QPoint(8, 1);
    const QPoint box_edge = box + QPoint(0, 8);
    const QImage image = grab_when([&](const QImage& shot) {
        return near_colour(shot.pixelColor(box_inside), card_inside) &&
               near_colour(shot.pixelColor(box_edge), over("#ffffff44", card_inside));
    });
    EXPECT_TRUE(near_colour(image.pixelColor(box_inside), card_inside));
    EXPECT_TRUE(near_colour(image.pixelColor(box_edge), over("#ffffff44", card_inside)));
    click(desktop);
    EXPECT_TRUE(window_->create_desktop_shortcut());
    const QPoint desktop_fill = item("desktopShortcutRow", "box")->mapToScene(QPointF(2, 13)).toPoint();
    EXPECT_TRUE(becomes(desktop_fill, over("#ffffff18", card_inside))) << "checked fill";
    EXPECT_TRUE(near_colour(pixel(box_inside.x(), box_inside.y()), card_inside)) << "the start menu box stays unchecked";

    // Unavailable: still shows checked, faded, and ignores the click.
    window_->set_desktop_shortcut_unavailable(true);
    EXPECT_DOUBLE_EQ(desktop->opacity(), 0.4);
    EXPECT_DOUBLE_EQ(start_menu->opacity(), 1.0);
    EXPECT_TRUE(item("desktopShortcutRow", "mark")->isVisible());
    click(desktop);
    EXPECT_TRUE(window_->create_desktop_shortcut());
}

TEST_F(Wizard, LocationPageShowsTheFolderAndTheSpace) {
    go_to(WizardPage::Location);
    EXPECT_EQ(text_of(item("locationPage", "pageTitle")), "Location");
    EXPECT_EQ(text_of(item("locationPage", "pageDescription")), "Choose where Fenwix will be installed on your system.");
    // Before the controller writes anything: an empty field and empty figures.
    EXPECT_EQ(text_of(item("folderInput")), "");
    EXPECT_EQ(text_of(item("spaceText")), " required,  available");

    window_->set_install_path("/home/user/.local/share/Fenwix");
    window_->set_required_space("Calculating...");
    window_->set_available_space("Unknown");
    EXPECT_EQ(text_of(item("folderInput")), "/home/user/.local/share/Fenwix");
    EXPECT_EQ(text_of(item("spaceText")), "Calculating... required, Unknown available");
    window_->set_required_space("2.9 MB");
    window_->set_available_space("12.0 GB");
    EXPECT_EQ(text_of(item("spaceText")), "2.9 MB required, 12.0 GB available");

    std::vector<std::string> calls;
    window_->on_browse_clicked([&] { calls.push_back("browse"); });
    window_->on_reset_path_clicked([&] { calls.push_back("reset"); });
    window_->on_install_path_edited([&](const std::string& text) { calls.push_back("edited '" + text + "'"); });
    click(item("browseButton"));
    click(item("resetButton"));
    EXPECT_EQ(text_of(item("browseButton", "label")), "Browse...");
    EXPECT_EQ(text_of(item("resetButton", "label")), "Reset to Default");
    EXPECT_EQ(item("browseButton")->width(), 96);
    EXPECT_EQ(item("resetButton")->width(), 130);

    // Typing edits the path itself; clearing it is an edit too.
    click(item("folderInput"));
    QTest::keyClick(quick_, Qt::Key_End);
    QTest::keyClick(quick_, '2');
    EXPECT_EQ(window_->install_path(), "/home/user/.local/share/Fenwix2");
    QTest::keyClick(quick_, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(quick_, Qt::Key_Backspace);
    EXPECT_EQ(window_->install_path(), "");
    EXPECT_EQ(calls, (std::vector<std::string>{"browse", "reset", "edited '/home/user/.local/share/Fenwix2'",
                                               "edited ''"}));
    // The controller's writes still reach the field after the user typed in it.
    window_->set_install_path("/opt/Fenwix");
    EXPECT_EQ(text_of(item("folderInput")), "/opt/Fenwix");
}

TEST_F(Wizard, TheFolderFieldBorderLightsUpWhileFocused) {
    go_to(WizardPage::Location);
    QQuickItem* field = item("folderField");
    const QPoint top_middle = field->mapToScene(QPointF(field->width() / 2, 0)).toPoint();
    const QImage before = grab();
    const QColor under = before.pixelColor(top_middle.x(), top_middle.y() - 3);  // the card just above
    click(item("folderInput"));
    EXPECT_TRUE(becomes(top_middle, over("#ffffff55", over("#0d0d11cc", under)), 3));
    EXPECT_FALSE(near_colour(before.pixelColor(top_middle.x(), top_middle.y()),
                             over("#ffffff55", over("#0d0d11cc", under)), 3))
        << "unfocused, the border is the faint gradient";
}

TEST_F(Wizard, PreviewSummarisesTheChoices) {
    go_to(WizardPage::Preview);
    EXPECT_EQ(text_of(item("previewPage", "pageTitle")), "Preview");
    EXPECT_EQ(text_of(item("previewPage", "pageDescription")),
              "Fenwix is now ready to install. Here are the options you selected:");
    const auto value = [&](const char* row) { return text_of(item(row, "summaryValue")); };
    EXPECT_EQ(text_of(item("folderSummary", "summaryLabel")), "Installation Folder");
    EXPECT_EQ(text_of(item("desktopSummary", "summaryLabel")), "Create a Desktop Shortcut");
    EXPECT_EQ(text_of(item("startMenuSummary", "summaryLabel")), "Add Fenwix to Start Menu");
    EXPECT_EQ(value("folderSummary"), "");
    EXPECT_EQ(value("desktopSummary"), "Yes");
    EXPECT_EQ(value("startMenuSummary"), "Yes");

    window_->set_create_desktop_shortcut(false);
    window_->set_add_to_start_menu(false);
    EXPECT_EQ(value("desktopSummary"), "No");
    EXPECT_EQ(value("startMenuSummary"), "No");
    window_->set_desktop_shortcut_unavailable(true);
    EXPECT_EQ(value("desktopSummary"), "Not available");
    window_->set_create_desktop_shortcut(true);
    EXPECT_EQ(value("desktopSummary"), "Not available");

    // A path wider than the row keeps its start and ends in an ellipsis.
    const std::string long_path = "/home/user/" + std::string(200, 'x') + "/Fenwix";
    window_->set_install_path(long_path);
    QQuickItem* folder = item("folderSummary", "summaryValue");
    EXPECT_EQ(text_of(folder).toStdString(), long_path);
    EXPECT_TRUE(folder->property("truncated").toBool());
    EXPECT_EQ(folder->property("horizontalAlignment").toInt(), Qt::AlignRight);
    EXPECT_LE(folder->mapToScene(QPointF(folder->width(), 0)).x(), 850 - 28 - 20);
}

TEST_F(Wizard, ComponentTableFollowsItsRows) {
    go_to(WizardPage::Preview);
    window_->set_total_size("Calculating...");
    QQuickItem* card = item("componentsCard");
    QQuickItem* heading = item("componentsCard", "componentsHeading");
    QQuickItem* separator = item("totalSeparator");
    EXPECT_EQ(text_of(heading), "Components to install");
    const auto gap_after_heading = [&] { return separator->y() - (heading->y() + heading->height()); };
    // No rows: the separator follows the heading directly.
    EXPECT_EQ(gap_after_heading(), 10);
    EXPECT_EQ(text_of(item("totalValue")), "Calculating...");

    window_->set_component_rows({{"Fenwix Core", "2.9 MB"}, {"Fenwix Engine", "500 B"}});
    window_->set_total_size("2.9 MB");
    // The card's column places its rows before the next frame.
    EXPECT_TRUE(eventually([&] { return gap_after_heading() == 10 + 2 * (20 + 10); })) << gap_after_heading();
    EXPECT_EQ(text_of(item("totalValue")), "2.9 MB");
    QStringList rows;
    for (QQuickItem* row : find_all(card, "componentRow")) {
        EXPECT_EQ(row->height(), 20);
        rows << text_of(find(row, "componentName")) + " = " + text_of(find(row, "componentSize"));
    }
    EXPECT_EQ(rows, (QStringList{"Fenwix Core = 2.9 MB", "Fenwix Engine = 500 B"}));

    window_->set_component_rows({});
    EXPECT_TRUE(eventually([&] { return gap_after_heading() == 10; })) << gap_after_heading();

    const QPoint line = separator->mapToScene(QPointF(separator->width() / 2, 0)).toPoint();
    const QImage image = grab();
    EXPECT_TRUE(near_colour(image.pixelColor(line), over("#ffffff0c", image.pixelColor(line - QPoint(0, 3)))));
}

struct ProgressCase {
    float progress;
    const char* percent;
    double fill;
};

TEST_F(Wizard, ProgressBarAndPercentageClampAndRoundHalvesUp) {
    go_to(WizardPage::Installation);
    EXPECT_EQ(text_of(item("installationPage", "pageTitle")), "Installation");
    EXPECT_EQ(text_of(item("installationPage", "pageDescription")),
              "Fenwix is now being installed. This might take a few minutes.");
    const ProgressCase cases[] = {
        {0.0f, "0%", 0.0},      {0.426f, "43%", 0.426}, {0.994f, "99%", 0.994}, {0.125f, "13%", 0.125},
        {0.005f, "0%", 0.005},  {1.0f, "100%", 1.0},    {1.7f, "100%", 1.0},    {-0.3f, "0%", 0.0},
    };
    QQuickItem* track = item("progressTrack");
    QQuickItem* fill = item("progressFill");
    for (const ProgressCase& c : cases) {
        SCOPED_TRACE(c.progress);
        window_->set_install_progress(c.progress);
        EXPECT_EQ(text_of(item("percentText")), c.percent);
        // The fill's width animates towards its new value.
        EXPECT_TRUE(eventually([&] { return std::abs(fill->width() - track->width() * c.fill) <= 0.01; }))
            << fill->width() << " of " << track->width();
    }
    // Drawn: white fill on the left half, the track colour on the right.
    window_->set_install_progress(0.5f);
    ASSERT_TRUE(eventually([&] { return std::abs(fill->width() - track->width() / 2) <= 0.01; }));
    const QPoint left = track->mapToScene(QPointF(track->width() * 0.25, 4)).toPoint();
    const QPoint right = track->mapToScene(QPointF(track->width() * 0.75, 4)).toPoint();
    const QImage image = grab();
    EXPECT_TRUE(near_colour(image.pixelColor(left), layout_colour("#ffffff")));
    EXPECT_TRUE(near_colour(image.pixelColor(right), over("#ffffff14", panel)));
}

// Whether (x, y) lies in a bar from 0 to `width`, 8 high, with rounded ends of
// radius `r`.
bool in_rounded_bar(double x, double y, double width, double r) {
    if (x < 0 || x > width || y < 0 || y > 8) {
        return false;
    }
    const double cx = std::clamp(x, r, width - r);
    const double cy = std::clamp(y, r, 8 - r);
    return std::hypot(x - cx, y - cy) <= r;
}

TEST_F(Wizard, ProgressFillIsItsOwnRoundedBarCutToTheTracksShape) {
    go_to(WizardPage::Installation);
    QQuickItem* track = item("progressTrack");
    const QPointF origin = track->mapToScene(QPointF(0, 0));
    ASSERT_EQ(origin, origin.toPoint()) << "the test reads whole pixels of the track";
    const QColor empty = over("#ffffff14", panel);
    // Near the first percent, where the fill is narrower than two radii; then
    // at half, where its right end is rounded well inside the track.
    for (const double fill : {5.0, track->width() / 2}) {
        SCOPED_TRACE(fill);
        window_->set_install_progress(static_cast<float>(fill / track->width()));
        ASSERT_TRUE(eventually([&] { return std::abs(item("progressFill")->width() - fill) <= 0.01; }));
        const QImage image = grab();
        const double r = std::min(4.0, fill / 2);
        // Both rounded ends of the fill.
        std::set<int> columns{0, 1, 2, 3, 4, 5, 6, 7};
        for (int x = static_cast<int>(fill) - 4; x < static_cast<int>(fill); ++x) {
            columns.insert(x);
        }
        double drawn = 0;
        for (int y = 0; y < 8; ++y) {
            for (const int x : columns) {
                // The share of the pixel that both shapes cover, from 16 by 16 samples.
                int inside = 0;
                for (int i = 0; i < 256; ++i) {
                    const double sx = x + (i % 16 + 0.5) / 16;
                    const double sy = y + (i / 16 + 0.5) / 16;
                    inside += in_rounded_bar(sx, sy, track->width(), 4) && in_rounded_bar(sx, sy, fill, r);
                }
                const QColor colour = image.pixelColor(static_cast<int>(origin.x()) + x, static_cast<int>(origin.y()) + y);
                const double white = (colour.red() - empty.red()) / double(255 - empty.red());
                EXPECT_NEAR(white, inside / 256.0, 0.25) << "pixel " << x << ", " << y;
                drawn += white;
            }
        }
        EXPECT_GT(drawn, 8.0) << "the fill is drawn";
    }
}

TEST_F(Wizard, StatusListFollowsTheNewestLine) {
    go_to(WizardPage::Installation);
    auto lines = window_->make_line_list();
    window_->set_log_lines(lines);
    QQuickItem* list = item("statusList");
    const double visible = list->height();
    const int fit = static_cast<int>(visible / 18);

    // While everything fits the list stays at the top.
    for (int i = 0; i < fit; ++i) {
        lines->append(fmt::format("Line {}", i));
        window_->set_log_line_count(i + 1);
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(list->property("contentY").toDouble(), 0.0);

    // A line appended without a new count shows but does not scroll.
    lines->append("Unannounced line");
    QCoreApplication::processEvents();
    EXPECT_EQ(list->property("count").toInt(), fit + 1);
    EXPECT_EQ(list->property("contentY").toDouble(), 0.0);

    for (int i = fit + 1; i < 60; ++i) {
        lines->append(fmt::format("Line {}", i));
        window_->set_log_line_count(i + 1);
    }
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(list->property("contentY").toDouble(), 18.0 * 60 - visible);

    // Scrolled away by the user, the next line brings the list back.
    list->setProperty("contentY", 0.0);
    lines->append("Newest line");
    window_->set_log_line_count(61);
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(list->property("contentY").toDouble(), 18.0 * 61 - visible);
    // The newest row sits at the bottom of the list and is drawn in the status grey.
    const QPoint bottom = list->mapToScene(QPointF(0, visible - 9)).toPoint();
    const auto grey_text = [&](const QImage& shot) {
        for (int x = 0; x < 60; ++x) {
            const QColor c = shot.pixelColor(bottom + QPoint(x, 0));
            if (c.red() > 120 && std::abs(c.red() - c.blue()) < 8) {
                return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(grey_text(grab_when(grey_text))) << "no text drawn on the newest row";
}

TEST_F(Wizard, AStatusLineWiderThanTheListCanBeScrolledTo) {
    go_to(WizardPage::Installation);
    auto lines = window_->make_line_list();
    window_->set_log_lines(lines);
    lines->append("Downloading " + std::string(300, 'x') + ".dll...");
    window_->set_log_line_count(1);
    QQuickItem* list = item("statusList");
    // The line is measured when its row is made, before the next frame.
    EXPECT_TRUE(eventually([&] { return list->property("contentWidth").toDouble() > list->width(); }));
    QQuickItem* bar = item("horizontalBar");
    EXPECT_TRUE(bar->isVisible());
    EXPECT_LT(bar->property("size").toDouble(), 1.0);
}

TEST_F(Wizard, FinishedPageAfterSuccess) {
    window_->set_install_finished(true);
    window_->set_install_succeeded(true);
    window_->set_install_error("");
    go_to(WizardPage::Finish);
    EXPECT_EQ(text_of(item("finishedPage", "pageTitle")), "Finished");
    EXPECT_EQ(text_of(item("finishedPage", "pageDescription")), "Fenwix was installed successfully on your system.");
    EXPECT_FALSE(item("failureDetails")->isVisible());
    EXPECT_TRUE(item("launchCard")->isVisible());
    EXPECT_EQ(item("launchRow")->property("label").toString(), "Launch Fenwix");
    EXPECT_TRUE(item("launchRow", "mark")->isVisible());
    EXPECT_TRUE(item("launchNote")->isVisible());
    EXPECT_EQ(text_of(item("launchNote")), "Fenwix will start with the required permissions.");
    EXPECT_EQ(item("launchNote")->property("color").value<QColor>(), layout_colour("#ffffff55"));

    click(item("launchRow"));
    EXPECT_FALSE(window_->launch_after_install());
    EXPECT_FALSE(item("launchNote")->isVisible());
    click(item("launchRow"));
    EXPECT_TRUE(window_->launch_after_install());
    EXPECT_TRUE(item("launchNote")->isVisible());
}

struct FailureCase {
    const char* error;
    bool details_shown;
};

TEST_F(Wizard, FinishedPageAfterFailure) {
    for (const FailureCase c : {FailureCase{"Hash mismatch for Fenwix.exe", true}, FailureCase{"", false}}) {
        SCOPED_TRACE(c.error);
        window_->set_install_finished(true);
        window_->set_install_succeeded(false);
        window_->set_install_error(c.error);
        go_to(WizardPage::Finish);
        EXPECT_EQ(text_of(item("finishedPage", "pageDescription")), "Fenwix could not be installed.");
        EXPECT_FALSE(item("launchCard")->isVisible());
        EXPECT_EQ(item("failureDetails")->isVisible(), c.details_shown);
        if (c.details_shown) {
            EXPECT_EQ(text_of(item("failureDetails")), c.error);
            EXPECT_EQ(item("failureDetails")->property("color").value<QColor>(), layout_colour("#ff6b6b"));
        }
        // Below the header nothing else of the page is drawn: the page area is bare panel.
        QQuickItem* description = item("finishedPage", "pageDescription");
        const int below = static_cast<int>(description->mapToScene(QPointF(0, description->height())).y()) +
                          (c.details_shown ? 40 : 4);
        const QImage image = grab();
        for (int y = below; y < footer_top - 2; y += 7) {
            ASSERT_TRUE(near_colour(image.pixelColor(400, y), panel)) << "y " << y;
        }
        go_to(WizardPage::Installation);
    }
}

// The Win32 window lays its frame out from the installer's table: the QML,
// which lays it out with anchors, must come to the same rectangles, at the
// opening size and when the window grows.
TEST_F(Wizard, TheFrameSitsAtTheRectanglesOfTheInstallersLayout) {
    const auto check = [&](double width, double height) {
        const FrameLayout layout = frame_layout(width, height);
        const auto scene_rect = [&](const char* scope, const char* name) {
            QQuickItem* found = name == nullptr ? item(scope) : item(scope, name);
            if (found == nullptr) {
                return RectF{};
            }
            const QRectF rect = found->mapRectToScene(QRectF(0, 0, found->width(), found->height()));
            return RectF{rect.x(), rect.y(), rect.width(), rect.height()};
        };
        struct Case {
            const char* scope;
            const char* name;
            RectF expected;
        };
        std::vector<Case> cases{
            {"titleBar", nullptr, layout.title_bar},
            {"minimizeButton", nullptr, layout.minimize_button},
            {"maximizeButton", nullptr, layout.maximize_button},
            {"closeButton", nullptr, layout.close_button},
            {"minimizeButton", "icon", layout.minimize_icon},
            {"maximizeButton", "icon", layout.maximize_icon},
            {"closeButton", "icon", layout.close_icon},
            {"logo", nullptr, layout.logo},
            {"pageArea", nullptr, layout.page_area},
            {"welcomePage", nullptr, layout.page_content},
            {"backButton", nullptr, layout.back_button},
            {"nextButton", nullptr, layout.next_button},
        };
        const std::array<const char*, 5> steps{"step0", "step1", "step2", "step3", "step4"};
        for (std::size_t i = 0; i < steps.size(); ++i) {
            cases.push_back({steps[i], nullptr, layout.step_rows[i]});
        }
        for (const Case& c : cases) {
            const RectF actual = scene_rect(c.scope, c.name);
            EXPECT_EQ(actual, c.expected) << width << "x" << height << " " << c.scope << (c.name ? "/" : "")
                                          << (c.name ? c.name : "") << ": " << actual.x << "," << actual.y << " "
                                          << actual.width << "x" << actual.height;
        }
    };
    check(850, 580);
    quick_->resize(1200, 800);
    ASSERT_TRUE(eventually([&] { return item("nextButton")->mapToScene(QPointF(0, 0)).x() > 850; }));
    check(1200, 800);
}

// The Win32 window lays each page out from the installer's page layout and
// its own text heights: given the QML's text heights, the layout must put
// every part where the QML's stacks put it.
TEST_F(Wizard, EachPagesPartsSitWhereTheInstallersPageLayoutPutsThem) {
    const RectF content = frame_layout(850, 580).page_content;
    const auto rect_of = [](QQuickItem* found) {
        if (found == nullptr) {
            return RectF{};
        }
        const QRectF rect = found->mapRectToScene(QRectF(0, 0, found->width(), found->height()));
        return RectF{rect.x(), rect.y(), rect.width(), rect.height()};
    };
    const auto height_of = [](QQuickItem* found) { return found ? found->height() : 0.0; };
    const auto header_of = [&](const char* page) {
        return page_header_layout(content, height_of(item(page, "pageTitle")), height_of(item(page, "pageDescription")));
    };
    // Texts have their natural width in the QML: their place is their top-left corner and height.
    const auto same_place = [](const RectF& actual, const RectF& expected) {
        return actual.x == expected.x && actual.y == expected.y && actual.height == expected.height;
    };
    const auto show = [](const RectF& r) { return fmt::format("{},{} {}x{}", r.x, r.y, r.width, r.height); };
#define EXPECT_AT(found, expected) EXPECT_EQ(show(rect_of(found)), show(expected)) << #found
#define EXPECT_TEXT_AT(found, expected) \
    EXPECT_TRUE(same_place(rect_of(found), expected)) << #found << ": " << show(rect_of(found)) << " against " << show(expected)

    {
        const PageHeaderLayout header = header_of("welcomePage");
        EXPECT_TEXT_AT(item("welcomePage", "pageTitle"), header.title);
        EXPECT_AT(item("welcomePage", "pageDescription"), header.description);
        const WelcomeLayout layout = welcome_layout(header);
        EXPECT_AT(item("welcomePage", "optionsCard"), layout.card);
        EXPECT_AT(item("desktopShortcutRow"), layout.desktop_shortcut.row);
        EXPECT_AT(item("desktopShortcutRow", "box"), layout.desktop_shortcut.box);
        EXPECT_AT(item("startMenuRow"), layout.start_menu.row);
        EXPECT_AT(item("startMenuRow", "box"), layout.start_menu.box);
    }
    {
        go_to(WizardPage::Location);
        const LocationLayout layout = location_layout(
            header_of("locationPage"), {height_of(item("folderHeading")), height_of(item("folderExplanation"))});
        EXPECT_AT(item("locationCard"), layout.card);
        EXPECT_TEXT_AT(item("folderHeading"), layout.heading);
        EXPECT_AT(item("folderExplanation"), layout.explanation);
        EXPECT_AT(item("folderField"), layout.folder_field);
        EXPECT_AT(item("browseButton"), layout.browse_button);
        EXPECT_AT(item("spaceRow"), layout.space_row);
        EXPECT_AT(item("resetButton"), layout.reset_button);
    }
    for (const std::size_t count : {std::size_t{2}, std::size_t{0}}) {
        SCOPED_TRACE(fmt::format("{} component rows", count));
        std::vector<ComponentRow> rows{{"Fenwix Core", "2.9 MB"}, {"Fenwix Engine", "500 B"}};
        rows.resize(count);
        window_->set_component_rows(rows);
        go_to(WizardPage::Preview);
        ASSERT_TRUE(eventually([&] {
            return static_cast<std::size_t>(find_all(item("previewPage"), "componentRow").size()) == count;
        }));
        const PreviewLayout layout =
            preview_layout(header_of("previewPage"),
                           {height_of(item("folderSummary")), height_of(item("componentsHeading")),
                            height_of(item("totalRow"))},
                           count);
        EXPECT_AT(item("previewPage", "optionsCard"), layout.options_card);
        EXPECT_AT(item("folderSummary"), layout.folder_row);
        EXPECT_AT(item("desktopSummary"), layout.desktop_row);
        EXPECT_AT(item("startMenuSummary"), layout.start_menu_row);
        EXPECT_AT(item("componentsCard"), layout.components_card);
        EXPECT_TEXT_AT(item("componentsHeading"), layout.components_heading);
        const QList<QQuickItem*> shown = find_all(item("previewPage"), "componentRow");
        for (std::size_t i = 0; i < count; ++i) {
            EXPECT_AT(shown[static_cast<qsizetype>(i)], layout.component_rows[i]);
        }
        EXPECT_AT(item("totalSeparator"), layout.separator);
        EXPECT_AT(item("totalRow"), layout.total_row);
        go_to(WizardPage::Location);
    }
    {
        go_to(WizardPage::Installation);
        const InstallationLayout layout =
            installation_layout(header_of("installationPage"), content, height_of(item("percentText")));
        EXPECT_AT(item("progressTrack"), layout.progress_track);
        EXPECT_AT(item("percentText"), layout.percent_text);
        EXPECT_AT(item("logBox"), layout.log_box);
        EXPECT_AT(item("statusList"), layout.status_list);
    }
    struct Outcome {
        bool succeeded;
        const char* error;
        bool launch;
    };
    for (const Outcome o : {Outcome{true, "", true}, Outcome{true, "", false}, Outcome{false, "Hash mismatch", true},
                            Outcome{false, "", true}}) {
        SCOPED_TRACE(fmt::format("succeeded {} error '{}' launch {}", o.succeeded, o.error, o.launch));
        window_->set_install_finished(true);
        window_->set_install_succeeded(o.succeeded);
        window_->set_install_error(o.error);
        window_->set_launch_after_install(o.launch);
        go_to(WizardPage::Finish);
        const FinishState state = finish_state(o.succeeded, o.error, o.launch);
        const FinishedLayout layout =
            finished_layout(header_of("finishedPage"),
                            {height_of(item("failureDetails")), height_of(item("launchNote"))},
                            state.failure_details_shown, state.launch_card_shown, state.launch_note_shown);
        if (state.failure_details_shown) {
            EXPECT_AT(item("failureDetails"), layout.failure_details);
        }
        if (state.launch_card_shown) {
            EXPECT_AT(item("launchCard"), layout.launch_card);
            EXPECT_AT(item("launchRow"), layout.launch.row);
            EXPECT_AT(item("launchRow", "box"), layout.launch.box);
        }
        if (state.launch_note_shown) {
            EXPECT_TEXT_AT(item("launchNote"), layout.launch_note);
        }
        go_to(WizardPage::Installation);
    }
#undef EXPECT_AT
#undef EXPECT_TEXT_AT
}

}  // namespace
}  // namespace fenwix::ui::test
