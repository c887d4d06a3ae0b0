// The host's dialogs, from Qt Widgets.

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QThread>

#include "installer/crash_handler.h"
#include "platform/message_box.h"
#include "ui/qt/qt_toolkit.h"
#include "ui/qt/toolkit_dialogs.h"

namespace fenwix::ui {
namespace {

bool has_real_display() {
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

void run_message_box(std::string_view caption, std::string_view text) {
    QMessageBox box(QMessageBox::Critical, QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size())),
                    QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), QMessageBox::Ok);
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    box.exec();
}

}  // namespace

void show_qt_error_dialog(std::string_view caption, std::string_view text) {
    auto* app = detail::application_ready ? qobject_cast<QApplication*>(QCoreApplication::instance()) : nullptr;
    if (app == nullptr || !has_real_display()) {
        platform::show_error_message_box(caption, text);
    } else if (QThread::currentThread() == app->thread()) {
        run_message_box(caption, text);
    } else if (detail::event_loop_running.load()) {
        // A worker hands the box to the UI thread and waits for OK.
        QMetaObject::invokeMethod(app, [caption, text] { run_message_box(caption, text); },
                                  Qt::BlockingQueuedConnection);
    } else {
        platform::show_error_message_box(caption, text);
    }
}

namespace detail {

std::unique_ptr<QGuiApplication> make_application(int& argc, char** argv) {
    return std::make_unique<QApplication>(argc, argv);
}

void install_error_dialog() { set_error_dialog(&show_qt_error_dialog); }

// Qt's dialogs live on the UI thread. open() instead of exec(): the event loop
// keeps running, and every click gets its own dialog that deletes itself once
// answered.
void open_folder_picker(std::string title, const PostToUi& /*post*/, FolderChoice choice) {
    auto* dialog = new QFileDialog(nullptr, QString::fromStdString(title));
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The dialog runs on the UI thread, where the answer arrives: both steps
    // run there, once.
    auto answer = std::make_shared<std::optional<FolderChoice>>(std::move(choice));
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [answer](const QString& folder) {
        if (std::optional<FolderChoice> taken = std::exchange(*answer, std::nullopt)) {
            taken->apply(taken->picked(QDir::toNativeSeparators(folder).toStdString()));
        }
    });
    QObject::connect(dialog, &QDialog::rejected, dialog, [answer] { answer->reset(); });
    dialog->open();
}

}  // namespace detail
}  // namespace fenwix::ui
