// The wizard in a real X server, as the program runs on the host: the
// shadow and the light edges must come out there as on the offscreen
// platform. With
// FENWIX_SCREENSHOT_DIR set, the walk through the pages also saves a PNG of
// each page there for a person to look at.

#include <httplib.h>

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "manifest/entry_rules.h"
#include "manifest/manifest.h"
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
        WizardPage page;
        const char* name;
        const char* card;  // a card whose top-left edge must be lit
    };
    const Shot shots[] = {{WizardPage::Welcome, "page0-welcome", "welcomePage"},
                          {WizardPage::Location, "page1-location", "locationPage"},
                          {WizardPage::Preview, "page2-preview", "componentsCard"},
                          {WizardPage::Installation, "page3-installation", "logBox"},
                          {WizardPage::Finish, "page4-finished", "launchCard"}};
    for (const Shot& shot : shots) {
        SCOPED_TRACE(shot.name);
        if (shot.page == WizardPage::Installation) {
            const char* steps[] = {"Preparing installation...", "Downloading manifest...", "Downloading Fenwix.exe...",
                                   "Verifying Fenwix.exe...", "Installing files..."};
            for (const char* step : steps) {
                lines->append(step);
            }
            window_->set_log_line_count(5);
            window_->set_install_progress(0.426f);
        }
        if (shot.page == WizardPage::Finish) {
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
    EXPECT_TRUE(eventually([&] { return item("failureDetails")->isVisible() && !item("launchCard")->isVisible(); }));
    save(grab(), "page4-failed");
    EXPECT_EQ(text_of(item("finishedPage", "pageDescription")), "Fenwix could not be installed.");
}

std::string json_escaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out.push_back('\\');
        }
        out.push_back(c);
    }
    return out;
}

// Markup in a manifest value reaches the screen through the error texts: the
// window must show it as text and never load what it names.
TEST_F(WizardOnX, MarkupFromAManifestIsShownAsTextAndFetchesNothing) {
    httplib::Server listener;
    std::mutex requests_mutex;
    std::vector<std::string> requests;
    const auto requested = [&] {
        std::lock_guard lock(requests_mutex);
        return requests;
    };
    listener.set_logger([&](const httplib::Request& request, const httplib::Response&) {
        std::lock_guard lock(requests_mutex);
        requests.push_back(request.path);
    });
    // The probe below gets a real picture: a failed load would be a warning,
    // which the fixture counts as a fault whenever Qt happens to report it.
    QByteArray picture;
    QBuffer picture_buffer(&picture);
    ASSERT_TRUE(picture_buffer.open(QIODevice::WriteOnly));
    ASSERT_TRUE(QImage(1, 1, QImage::Format_ARGB32).save(&picture_buffer, "PNG"));
    const std::string probe_png(picture.constData(), static_cast<std::size_t>(picture.size()));
    listener.Get(".*", [&](const httplib::Request& request, httplib::Response& response) {
        if (request.path == "/probe.png") {
            response.set_content(probe_png, "image/png");
        } else {
            response.status = 404;
        }
    });
    const int port = listener.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    std::thread serving([&] { listener.listen_after_bind(); });
    while (!listener.is_running()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    const std::string image = fmt::format(R"(<img src="http://127.0.0.1:{}/leak.png" width="40" height="40">)", port);
    const Settings settings{"https://dl.fenwix.example/files/app/", "", ""};
    const auto manifest = parse_manifest(fmt::format(
        R"({{"version": "1", "updater_hash": "x", "files": [)"
        R"({{"path": "{0}", "sha256": "{1}", "url": "{2}core.dll"}},)"
        R"({{"path": "core.dll", "sha256": "{1}", "url": "{0}"}}]}})",
        json_escaped(image),
        std::string(64, 'a'), settings.primary_base));
    ASSERT_TRUE(manifest) << manifest.error();
    const auto path_refusal = check_entries(*manifest);
    const auto url_refusal = check_manifest_urls(settings, *manifest);
    ASSERT_FALSE(path_refusal);
    ASSERT_FALSE(url_refusal);
    ASSERT_NE(path_refusal.error().find(image), std::string::npos) << path_refusal.error();
    ASSERT_NE(url_refusal.error().find(image), std::string::npos) << url_refusal.error();

    auto lines = window_->make_line_list();
    window_->set_log_lines(lines);
    lines->append(path_refusal.error());
    lines->append(url_refusal.error());
    window_->set_log_line_count(2);
    go_to(WizardPage::Installation);
    window_->set_install_finished(true);
    window_->set_install_succeeded(false);
    window_->set_install_error(url_refusal.error());
    go_to(WizardPage::Finish);
    EXPECT_EQ(text_of(item("failureDetails")).toStdString(), url_refusal.error());

    // Loading an image is asynchronous, so the absence of a request proves
    // something only once a request could have arrived. A probe in the same
    // window that does render markup shows when one does: its image is asked
    // for after everything the pages could have asked for.
    QQmlComponent probe(qmlEngine(item("finishedPage")));
    probe.setData(QByteArray::fromStdString(fmt::format(
                      R"(import QtQuick
                         Text {{ textFormat: Text.RichText; text: '<img src="http://127.0.0.1:{}/probe.png">' }})",
                      port)),
                  QUrl());
    std::unique_ptr<QObject> shown(probe.create());
    ASSERT_NE(shown, nullptr) << probe.errorString().toStdString();
    qobject_cast<QQuickItem*>(shown.get())->setParentItem(quick_->contentItem());
    EXPECT_TRUE(eventually([&] { return !requested().empty(); })) << "the probe's image was never asked for";

    listener.stop();
    serving.join();
    EXPECT_EQ(requested(), std::vector<std::string>{"/probe.png"}) << "the window fetched an image named in a manifest";
}

}  // namespace
}  // namespace fenwix::ui::test
