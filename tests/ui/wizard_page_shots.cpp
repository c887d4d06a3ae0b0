// Draws every page of the real wizard window, filled as during a successful
// installation, and saves each as FOLDER/<page>.png, with FOLDER/parts.txt
// listing where the small drawings are that must keep their shape at any
// scale (check boxes, check marks, pictures): "<page> x y width height" in
// window coordinates. Qt scales the window by QT_SCALE_FACTOR, which it reads
// once per process, so the scaling test runs this once per display scale.
// Exits 1 when a page never comes to rest.
// Usage: wizard_page_shots FOLDER

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <array>
#include <chrono>
#include <cstdio>
#include <memory>
#include <utility>

#include "ui/qt/qt_installer_window.h"
#include "ui/qt/qt_toolkit.h"

namespace {

using fenwix::WizardPage;

constexpr std::array<const char*, 5> PAGE_NAMES{"welcomePage", "locationPage", "previewPage", "installationPage",
                                                "finishedPage"};

void find_all(QQuickItem* root, const QString& name, QList<QQuickItem*>& found) {
    for (QQuickItem* child : root->childItems()) {
        if (child->objectName() == name) {
            found << child;
        }
        find_all(child, name, found);
    }
}

QQuickItem* find(QQuickItem* root, const QString& name) {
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

template <typename Ready>
bool eventually(Ready&& ready) {
    const QDeadlineTimer deadline(std::chrono::seconds(30));
    while (!ready()) {
        if (deadline.hasExpired()) {
            return ready();
        }
        QTest::qWait(10);
    }
    return true;
}

// The page has faded in and every other page out.
bool at_rest(QQuickWindow* window, WizardPage page) {
    for (std::size_t index = 0; index < PAGE_NAMES.size(); ++index) {
        const QQuickItem* shown = find(window->contentItem(), QString::fromLatin1(PAGE_NAMES[index]));
        const bool current = index == static_cast<std::size_t>(page);
        if (shown == nullptr || (current ? shown->opacity() != 1.0 : shown->isVisible())) {
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: wizard_page_shots FOLDER\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    fenwix::ui::QtToolkit toolkit;
    auto created = toolkit.create_window();
    if (!created) {
        std::fprintf(stderr, "no window: %s\n", created.error().c_str());
        return 1;
    }
    const auto window = std::dynamic_pointer_cast<fenwix::ui::QtInstallerWindow>(*created);
    QQuickWindow* quick = window ? window->quick_window() : nullptr;
    if (quick == nullptr) {
        std::fprintf(stderr, "the toolkit made no Qt Quick window\n");
        return 1;
    }
    quick->setPosition(0, 0);
    if (!window->show() || !QTest::qWaitForWindowExposed(quick)) {
        std::fprintf(stderr, "the window was not shown\n");
        return 1;
    }

    window->set_install_path("/home/user/.local/share/Fenwix");
    window->set_required_space("4.1 MB");
    window->set_available_space("41.3 GB");
    window->set_total_size("4.1 MB");
    window->set_component_rows({{"Fenwix Core", "2.9 MB"}, {"Fenwix Engine", "1.2 MB"}});
    auto lines = window->make_line_list();
    window->set_log_lines(lines);
    for (const char* line : {"Preparing installation...", "Downloading manifest...", "Installing files..."}) {
        lines->append(line);
    }
    window->set_log_line_count(3);
    window->set_install_progress(0.426f);

    QFile parts_file(QDir(folder).filePath(QStringLiteral("parts.txt")));
    if (!parts_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "cannot write into %s\n", qPrintable(folder));
        return 1;
    }
    for (const WizardPage page : fenwix::WIZARD_PAGES) {
        if (page == WizardPage::Finish) {
            window->set_install_finished(true);
            window->set_install_succeeded(true);
        }
        window->set_current_page(page);
        // Colours that still animate after the fade (the steps, the buttons,
        // the progress fill) change the picture from one look to the next;
        // the page is taken once three looks in a row have seen the same.
        QImage image;
        int unchanged = 0;
        const bool rested = eventually([&] {
            QImage now = quick->grabWindow();
            unchanged = at_rest(quick, page) && now == image ? unchanged + 1 : 0;
            image = std::move(now);
            return unchanged >= 3;
        });
        const QString name = QString::fromLatin1(PAGE_NAMES[static_cast<std::size_t>(page)]);
        const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
        if (!rested || !image.save(path)) {
            std::fprintf(stderr, "%s: the page did not come to rest or was not saved\n", qPrintable(path));
            return 1;
        }
        QList<QQuickItem*> parts;
        for (const char* part : {"box", "stepMark", "logo", "icon"}) {
            find_all(quick->contentItem(), QString::fromLatin1(part), parts);
        }
        for (const QQuickItem* part : parts) {
            if (part->isVisible()) {
                const QRectF area(part->mapToScene(QPointF(0, 0)), part->size());
                parts_file.write(QStringLiteral("%1 %2 %3 %4 %5\n")
                                     .arg(name)
                                     .arg(area.x())
                                     .arg(area.y())
                                     .arg(area.width())
                                     .arg(area.height())
                                     .toUtf8());
            }
        }
    }
    (void)window->hide();
    return 0;
}
