#include "ui/qt_toolkit.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QQuickWindow>
#include <QScreen>
#include <QThread>

#include <atomic>

#include "installer/crash_handler.h"
#include "installer/startup.h"
#include "platform/log.h"
#include "platform/message_box.h"
#include "ui/qt_installer_window.h"

namespace fenwix::ui {
namespace {

std::atomic<bool> event_loop_running{false};
// Set once the application object is fully built: while Qt is still starting
// (or failing to start) it cannot show a dialog.
std::atomic<bool> application_ready{false};

// Qt reads its own options from the command line; the installer reads none,
// so Qt gets a program name and nothing else.
int qt_argc = 1;
char qt_program_name[] = "FenwixSetup";
char* qt_argv[] = {qt_program_name, nullptr};

// The windowing layer's last complaint, kept so that a fatal "no platform
// plugin" message can say what actually went wrong (usually: no display).
std::mutex last_platform_warning_mutex;
std::string last_platform_warning;

void on_qt_message(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    const std::string message = text.toStdString();
    const std::string_view category = context.category != nullptr ? context.category : "default";
    if (type == QtFatalMsg) {
        std::string reason;
        {
            std::lock_guard lock(last_platform_warning_mutex);
            reason = last_platform_warning.empty() ? message : last_platform_warning + "\n" + message;
        }
        fatal_startup_error(reason);
    }
    if (type == QtWarningMsg && category.starts_with("qt.qpa")) {
        std::lock_guard lock(last_platform_warning_mutex);
        last_platform_warning = message;
    }
    const log::Level level = type == QtCriticalMsg  ? log::Level::Error
                             : type == QtWarningMsg ? log::Level::Warn
                             : type == QtInfoMsg    ? log::Level::Info
                                                    : log::Level::Debug;
    log::write(level, category, message);
}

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

QString qml_errors_text(const QList<QQmlError>& errors) {
    QStringList lines;
    for (const QQmlError& error : errors) {
        lines << error.toString();
    }
    return lines.join(QLatin1Char('\n'));
}

}  // namespace

void route_qt_messages_to_log() { qInstallMessageHandler(&on_qt_message); }

void show_qt_error_dialog(std::string_view caption, std::string_view text) {
    auto* app = application_ready ? qobject_cast<QApplication*>(QCoreApplication::instance()) : nullptr;
    if (app == nullptr || !has_real_display()) {
        platform::show_error_message_box(caption, text);
    } else if (QThread::currentThread() == app->thread()) {
        run_message_box(caption, text);
    } else if (event_loop_running.load()) {
        // A worker hands the box to the UI thread and waits for OK.
        QMetaObject::invokeMethod(app, [caption, text] { run_message_box(caption, text); },
                                  Qt::BlockingQueuedConnection);
    } else {
        platform::show_error_message_box(caption, text);
    }
}

QtToolkit::QtToolkit() {
    route_qt_messages_to_log();
    set_error_dialog(&show_qt_error_dialog);
}

QtToolkit::~QtToolkit() {
    {
        std::lock_guard lock(post_target_->mutex);
        post_target_->receiver = nullptr;
    }
    engine_.reset();
    set_error_dialog(nullptr);
    application_ready = false;
    app_.reset();
}

std::expected<std::shared_ptr<InstallerWindow>, std::string> QtToolkit::create_window() {
    if (!app_) {
        app_ = std::make_unique<QApplication>(qt_argc, qt_argv);
        application_ready = true;
        std::lock_guard lock(post_target_->mutex);
        post_target_->receiver = app_.get();
    }
    // The wizard is flat 2D: the raster renderer draws it as well as a GPU
    // would, and skips bringing up a 3D API and compiling shaders, which is
    // most of the time to the first frame (on a machine without a GPU, where
    // the 3D API is itself emulated, more than half of it).
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    engine_ = std::make_unique<QQmlApplicationEngine>();
    // Collects what goes wrong while the window loads, to explain a failure;
    // later warnings (pages load after the first frame) go to the log only.
    QList<QQmlError> load_errors;
    const QMetaObject::Connection collecting = QObject::connect(
        engine_.get(), &QQmlApplicationEngine::warnings,
        [&load_errors](const QList<QQmlError>& errors) { load_errors << errors; });

    auto* backend = new QtInstallerWindow;
    engine_->setInitialProperties({{QStringLiteral("backend"), QVariant::fromValue<QObject*>(backend)}});
    // The window's own module lives in the resources; Qt 6.4 does not look there by itself.
    engine_->addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine_->load(QUrl(QStringLiteral("qrc:/qt/qml/Fenwix/Installer/qml/Main.qml")));
    QObject::disconnect(collecting);
    auto* window = engine_->rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(engine_->rootObjects().front());
    if (window == nullptr) {
        delete backend;
        const QString reason = load_errors.isEmpty() ? QStringLiteral("the window description could not be loaded")
                                                     : qml_errors_text(load_errors);
        return std::unexpected(reason.toStdString());
    }
    backend->attach(window);
    // Releasing the window takes the QML window with it.
    return std::shared_ptr<InstallerWindow>(backend, [](QtInstallerWindow* object) {
        delete object->quick_window();
        delete object;
    });
}

std::expected<void, std::string> QtToolkit::run_event_loop() {
    if (!app_) {
        return std::unexpected(std::string("the event loop has no application to run"));
    }
    event_loop_running = true;
    QApplication::exec();
    event_loop_running = false;
    return {};
}

void QtToolkit::quit_event_loop() { QCoreApplication::quit(); }

PostToUi QtToolkit::poster() {
    return [target = post_target_](std::function<void()> closure) {
        std::lock_guard lock(target->mutex);
        if (target->receiver != nullptr) {
            QMetaObject::invokeMethod(target->receiver, std::move(closure), Qt::QueuedConnection);
        }
    };
}

DisplayList QtToolkit::display_list() {
    return []() -> std::expected<std::vector<Display>, std::string> {
        if (QGuiApplication::instance() == nullptr) {
            return std::unexpected(std::string("the window system is not connected"));
        }
        std::vector<Display> displays;
        const QScreen* primary = QGuiApplication::primaryScreen();
        for (const QScreen* screen : QGuiApplication::screens()) {
            const QRect area = screen->geometry();
            const double scale = screen->devicePixelRatio();
            displays.push_back(Display{static_cast<std::int32_t>(std::lround(area.x() * scale)),
                                       static_cast<std::int32_t>(std::lround(area.y() * scale)),
                                       static_cast<std::uint32_t>(std::lround(area.width() * scale)),
                                       static_cast<std::uint32_t>(std::lround(area.height() * scale)),
                                       screen == primary});
        }
        return displays;
    };
}

void QtToolkit::choose_folder(std::string title, std::function<void(std::optional<std::string>)> done) {
    // open() instead of exec(): the event loop keeps running, and every click
    // gets its own dialog that deletes itself once answered.
    auto* dialog = new QFileDialog(nullptr, QString::fromStdString(title));
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto answer = std::make_shared<std::function<void(std::optional<std::string>)>>(std::move(done));
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [answer](const QString& folder) {
        if (*answer) {
            std::exchange(*answer, nullptr)(QDir::toNativeSeparators(folder).toStdString());
        }
    });
    QObject::connect(dialog, &QDialog::rejected, dialog, [answer] {
        if (*answer) {
            std::exchange(*answer, nullptr)(std::nullopt);
        }
    });
    dialog->open();
}

}  // namespace fenwix::ui
