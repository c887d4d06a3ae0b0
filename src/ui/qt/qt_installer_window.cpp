/*
 * Keeps the installer's displayed state and carries it between the controller and the QML. Most
 * setters store a value and signal only when it differs, while calls from the QML go straight to
 * the registered handlers. The host-window methods act on the window given to attach. Before
 * attach, and again once that window is destroyed, they do nothing, return a default or, for show
 * and hide, return an error.
 */
#include "ui/qt/qt_installer_window.h"

#include <QAccessible>
#include <QEvent>
#include <QQuickItem>

#include <cmath>

#include "platform/panic.h"

namespace fenwix::ui {
namespace {

// Models are handed to QML by pointer; deleting one while a view may still
// reference it in this event is unsafe, so it goes at the next turn of the loop.
std::shared_ptr<LineList> new_line_list() {
    // The deleter takes the concrete model type, so deleteLater stays reachable after the pointer
    // is converted to LineList.
    return std::shared_ptr<LineListModel>(new LineListModel, [](LineListModel* model) { model->deleteLater(); });
}

// Stores before it signals, so a binding that reads the property again in response gets the new
// value. An equal value ends here: if a check box writes true and the same true is written back,
// the second write emits nothing and the two sides cannot circle. Field and value must have the
// same type T, so callers convert strings first.
template <typename T, typename Signal>
void assign(QtInstallerWindow* self, T& field, T value, Signal changed) {
    if (field != value) {
        field = std::move(value);
        emit(self->*changed)();
    }
}

}  // namespace

QtInstallerWindow::QtInstallerWindow(QObject* parent) : QObject(parent), log_lines_(new_line_list()) {}

QtInstallerWindow::~QtInstallerWindow() = default;

// The window must not be null. From here on its events pass through eventFilter, and the first
// swapped frame sets first_frame_shown_.
void QtInstallerWindow::attach(QQuickWindow* window) {
    window_ = window;
    window->installEventFilter(this);
    // frameSwapped comes from the render thread; the flag changes on ours.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(
        window, &QQuickWindow::frameSwapped, this,
        [this, connection] {
            // The lambda needs its own connection to end it, but the handle exists only after
            // connect returns; the shared pointer lets it be filled in afterwards.
            disconnect(*connection);
            // More frames may already be queued when the first call disconnects, so the flag keeps
            // the signal to one.
            if (!first_frame_shown_) {
                first_frame_shown_ = true;
                emit firstFrameShownChanged();
            }
        },
        Qt::QueuedConnection);
}

bool QtInstallerWindow::eventFilter(QObject* watched, QEvent* event) {
    // Looked at before the items see the event, and never consumed.
    bool from_keyboard = focus_from_keyboard_;
    // Other events, such as mouse moves and key releases, leave the previous answer standing, so
    // typing after a click signals once, at the first key press.
    switch (event->type()) {
    case QEvent::KeyPress:
        from_keyboard = true;
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
        from_keyboard = false;
        break;
    default:
        break;
    }
    assign(this, focus_from_keyboard_, from_keyboard, &QtInstallerWindow::focusFromKeyboardChanged);
    return QObject::eventFilter(watched, event);
}

void QtInstallerWindow::set_current_page(WizardPage page) {
    assign(this, current_page_, page, &QtInstallerWindow::currentPageChanged);
}

void QtInstallerWindow::set_install_path(std::string path) {
    assign(this, install_path_, QString::fromStdString(path), &QtInstallerWindow::installPathChanged);
}

// Writes the same field as set_install_path. Neither calls the edited handler; only
// installPathEdited does.
void QtInstallerWindow::setInstallPathText(const QString& text) {
    assign(this, install_path_, text, &QtInstallerWindow::installPathChanged);
}

void QtInstallerWindow::set_create_desktop_shortcut(bool value) {
    assign(this, create_desktop_shortcut_, value, &QtInstallerWindow::createDesktopShortcutChanged);
}

void QtInstallerWindow::set_add_to_start_menu(bool value) {
    assign(this, add_to_start_menu_, value, &QtInstallerWindow::addToStartMenuChanged);
}

void QtInstallerWindow::set_desktop_shortcut_unavailable(bool value) {
    assign(this, desktop_shortcut_unavailable_, value, &QtInstallerWindow::desktopShortcutUnavailableChanged);
}

void QtInstallerWindow::set_launch_after_install(bool value) {
    assign(this, launch_after_install_, value, &QtInstallerWindow::launchAfterInstallChanged);
}

void QtInstallerWindow::set_available_space(std::string text) {
    assign(this, available_space_, QString::fromStdString(text), &QtInstallerWindow::availableSpaceChanged);
}

void QtInstallerWindow::set_required_space(std::string text) {
    assign(this, required_space_, QString::fromStdString(text), &QtInstallerWindow::requiredSpaceChanged);
}

void QtInstallerWindow::set_total_size(std::string text) {
    assign(this, total_size_, QString::fromStdString(text), &QtInstallerWindow::totalSizeChanged);
}

// The model's own reset tells the views, so no property signal is needed.
void QtInstallerWindow::set_component_rows(std::vector<ComponentRow> rows) { component_rows_.replace(std::move(rows)); }

void QtInstallerWindow::set_log_lines(std::shared_ptr<LineList> lines) {
    // A null list fails this cast too and panics. logLineModel relies on the check, since it casts
    // the stored list the same way.
    if (dynamic_cast<LineListModel*>(lines.get()) == nullptr) {
        panic("log-lines only takes lists made by this window");
    }
    // This may drop the last reference to the old model. Its deletion is deferred, so views can
    // still move to the new one on the signal below.
    log_lines_ = std::move(lines);
    emit logLinesChanged();
}

QAbstractItemModel* QtInstallerWindow::logLineModel() const { return dynamic_cast<LineListModel*>(log_lines_.get()); }

// Kept apart from the list itself: appending a line does not change this number, so the caller has
// to set it.
void QtInstallerWindow::set_log_line_count(int count) {
    assign(this, log_line_count_, count, &QtInstallerWindow::logLineCountChanged);
}

void QtInstallerWindow::set_install_progress(float value) {
    assign(this, install_progress_, value, &QtInstallerWindow::installProgressChanged);
}

void QtInstallerWindow::set_install_finished(bool value) {
    assign(this, install_finished_, value, &QtInstallerWindow::installFinishedChanged);
}

void QtInstallerWindow::set_install_succeeded(bool value) {
    assign(this, install_succeeded_, value, &QtInstallerWindow::installSucceededChanged);
}

void QtInstallerWindow::set_install_error(std::string text) {
    assign(this, install_error_, QString::fromStdString(text), &QtInstallerWindow::installErrorChanged);
}

std::shared_ptr<LineList> QtInstallerWindow::make_line_list() { return new_line_list(); }

// This and the calls below run the handler before returning to the QML, and do nothing when none
// is registered.
void QtInstallerWindow::backClicked() {
    if (back_clicked_) back_clicked_();
}
void QtInstallerWindow::nextClicked() {
    if (next_clicked_) next_clicked_();
}
void QtInstallerWindow::browseClicked() {
    if (browse_clicked_) browse_clicked_();
}
void QtInstallerWindow::resetPathClicked() {
    if (reset_path_clicked_) reset_path_clicked_();
}
// Passes the text on without storing it; install_path_ changes only through its two setters.
void QtInstallerWindow::installPathEdited(const QString& text) {
    if (install_path_edited_) install_path_edited_(text.toStdString());
}
void QtInstallerWindow::minimizeClicked() {
    if (minimize_clicked_) minimize_clicked_();
}
void QtInstallerWindow::maximizeClicked() {
    if (maximize_clicked_) maximize_clicked_();
}
void QtInstallerWindow::closeClicked() {
    if (close_clicked_) close_clicked_();
}
void QtInstallerWindow::moveWindow(float dx, float dy) {
    if (move_window_) move_window_(dx, dy);
}

void QtInstallerWindow::announceFocus(QQuickItem* item) {
    if (item == nullptr || !QAccessible::isActive()) {
        return;
    }
    // The description event goes first, so a screen reader has been told of the new text by the
    // time the focus event makes it read the control.
    QAccessibleEvent described(item, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&described);
    QAccessibleEvent focused(item, QAccessible::Focus);
    QAccessible::updateAccessibility(&focused);
}

void QtInstallerWindow::set_logical_size(float width, float height) {
    if (window_) {
        // Qt sizes windows in whole logical units, so fractions are rounded: 719.5 becomes 720.
        window_->resize(static_cast<int>(std::lround(width)), static_cast<int>(std::lround(height)));
    }
}

float QtInstallerWindow::scale_factor() const {
    return window_ ? static_cast<float>(window_->devicePixelRatio()) : 1.0f;
}

PhysicalPosition QtInstallerWindow::physical_position() const {
    if (!window_) {
        return {};
    }
    const double scale = window_->devicePixelRatio();
    // Logical to physical: x 100 at a ratio of 1.5 gives 150.
    return PhysicalPosition{static_cast<std::int32_t>(std::lround(window_->x() * scale)),
                            static_cast<std::int32_t>(std::lround(window_->y() * scale))};
}

PhysicalSize QtInstallerWindow::physical_size() const {
    if (!window_) {
        return {};
    }
    const double scale = window_->devicePixelRatio();
    return PhysicalSize{static_cast<std::uint32_t>(std::lround(window_->width() * scale)),
                        static_cast<std::uint32_t>(std::lround(window_->height() * scale))};
}

void QtInstallerWindow::set_physical_position(PhysicalPosition position) {
    if (window_) {
        const double scale = window_->devicePixelRatio();
        // Physical to logical, rounded to a whole unit, so a position may not read back exactly:
        // at 1.5, 100 becomes 67, which physical_position reports as 101.
        window_->setPosition(static_cast<int>(std::lround(position.x / scale)),
                             static_cast<int>(std::lround(position.y / scale)));
    }
}

void QtInstallerWindow::set_logical_position(LogicalPosition position) {
    if (window_) {
        window_->setPosition(static_cast<int>(std::lround(position.x)), static_cast<int>(std::lround(position.y)));
    }
}

bool QtInstallerWindow::is_maximized() const {
    // The states are flags that can be combined, so the maximized bit is tested alone.
    return window_ && (window_->windowStates() & Qt::WindowMaximized) != 0;
}

void QtInstallerWindow::set_maximized(bool maximized) {
    if (window_) {
        // Either branch also makes a hidden window visible.
        maximized ? window_->showMaximized() : window_->showNormal();
    }
}

void QtInstallerWindow::set_minimized(bool minimized) {
    if (window_) {
        minimized ? window_->showMinimized() : window_->showNormal();
    }
}

std::expected<void, std::string> QtInstallerWindow::show() {
    if (!window_) {
        return std::unexpected(std::string("the window no longer exists"));
    }
    window_->show();
    // Qt's show() returns nothing; a missing platform handle afterwards is how failure is noticed.
    if (window_->handle() == nullptr) {
        return std::unexpected(std::string("the window system did not create the window"));
    }
    return {};
}

std::expected<void, std::string> QtInstallerWindow::hide() {
    if (!window_) {
        return std::unexpected(std::string("the window no longer exists"));
    }
    window_->hide();
    return {};
}

}  // namespace fenwix::ui
