#include "ui/qt/qt_toolkit.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QScreen>

#include <atomic>

#include "installer/crash_handler.h"
#include "ui/qt/accessible_controls.h"
#include "installer/startup.h"
#include "platform/log.h"
#include "ui/qt/qml_types.h"
#include "ui/qt/qt_installer_window.h"
#include "ui/qt/screen_geometry.h"
#include "ui/qt/toolkit_dialogs.h"
#include "ui/window_toolkit.h"

namespace fenwix::ui {

std::atomic<bool> detail::event_loop_running{false};
std::atomic<bool> detail::application_ready{false};

namespace {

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
    // A message without a category of its own (Qt's "default") is still
    // Qt's, and goes where the toolkit's other records go: dropped as noise,
    // so that a clean run keeps no log.
    const std::string_view category = context.category != nullptr && std::string_view(context.category) != "default"
                                          ? std::string_view(context.category)
                                          : QT_DEFAULT_CATEGORY_MODULE;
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

QString qml_errors_text(const QList<QQmlError>& errors) {
    QStringList lines;
    for (const QQmlError& error : errors) {
        lines << error.toString();
    }
    return lines.join(QLatin1Char('\n'));
}

}  // namespace

void route_qt_messages_to_log() { qInstallMessageHandler(&on_qt_message); }

QtToolkit::QtToolkit() {
    route_qt_messages_to_log();
    detail::install_error_dialog();
}

QtToolkit::~QtToolkit() {
    {
        std::lock_guard lock(post_target_->mutex);
        post_target_->receiver = nullptr;
    }
    engine_.reset();
    set_error_dialog(nullptr);
    detail::application_ready = false;
    app_.reset();
}

std::expected<std::shared_ptr<InstallerWindow>, std::string> QtToolkit::create_window() {
    if (!app_) {
        app_ = detail::make_application(qt_argc, qt_argv);
        detail::application_ready = true;
        std::lock_guard lock(post_target_->mutex);
        post_target_->receiver = app_.get();
    }
    // The wizard is flat 2D: the raster renderer draws it as well as a GPU
    // would, and skips bringing up a 3D API and compiling shaders, which is
    // most of the time to the first frame (on a machine without a GPU, where
    // the 3D API is itself emulated, more than half of it).
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    register_qml_types();
    install_accessible_controls();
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
    detail::event_loop_running = true;
    QGuiApplication::exec();
    detail::event_loop_running = false;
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
            displays.push_back(physical_display(ScreenGeometry{area.x(), area.y(), area.width(), area.height(),
                                                               screen->devicePixelRatio()},
                                                screen == primary));
        }
        return displays;
    };
}

void QtToolkit::choose_folder(std::string title, FolderChoice choice) {
    detail::open_folder_picker(std::move(title), poster(), std::move(choice));
}

std::unique_ptr<UiToolkit> make_window_toolkit() { return std::make_unique<QtToolkit>(); }

}  // namespace fenwix::ui
