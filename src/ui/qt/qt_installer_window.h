/*
 * Joins two views of one set of fields: properties, signals and invokable calls for the QML, and
 * the InstallerWindow overrides for the controller. A value set by the controller is stored here
 * and reaches the QML through its change signal; a click in the QML comes back through a stored
 * handler. The window itself is created elsewhere and handed over with attach, which has to happen
 * before show can succeed. Text is held as QString and converted for the controller on each read.
 */
#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QString>

#include <functional>
#include <memory>

#include "installer/installer_window.h"
#include "ui/qt/list_models.h"

namespace fenwix::ui {

// The window contract in Qt: the QML window binds to these properties and
// calls the *Clicked slots; the controller uses the InstallerWindow side.
class QtInstallerWindow final : public QObject, public InstallerWindow {
    Q_OBJECT

    Q_PROPERTY(int currentPage READ currentPageIndex NOTIFY currentPageChanged)
    Q_PROPERTY(QString installPath READ installPathText WRITE setInstallPathText NOTIFY installPathChanged)
    Q_PROPERTY(bool createDesktopShortcut READ create_desktop_shortcut WRITE set_create_desktop_shortcut NOTIFY
                   createDesktopShortcutChanged)
    Q_PROPERTY(bool addToStartMenu READ add_to_start_menu WRITE set_add_to_start_menu NOTIFY addToStartMenuChanged)
    Q_PROPERTY(bool desktopShortcutUnavailable READ desktop_shortcut_unavailable NOTIFY
                   desktopShortcutUnavailableChanged)
    Q_PROPERTY(bool launchAfterInstall READ launch_after_install WRITE set_launch_after_install NOTIFY
                   launchAfterInstallChanged)
    Q_PROPERTY(QString availableSpace READ availableSpaceText NOTIFY availableSpaceChanged)
    Q_PROPERTY(QString requiredSpace READ requiredSpaceText NOTIFY requiredSpaceChanged)
    Q_PROPERTY(QString totalSize READ totalSizeText NOTIFY totalSizeChanged)
    Q_PROPERTY(QAbstractItemModel* componentRows READ componentRowModel CONSTANT)
    Q_PROPERTY(QAbstractItemModel* logLines READ logLineModel NOTIFY logLinesChanged)
    Q_PROPERTY(int logLineCount READ log_line_count NOTIFY logLineCountChanged)
    Q_PROPERTY(float installProgress READ install_progress NOTIFY installProgressChanged)
    Q_PROPERTY(bool installFinished READ install_finished NOTIFY installFinishedChanged)
    Q_PROPERTY(bool installSucceeded READ install_succeeded NOTIFY installSucceededChanged)
    Q_PROPERTY(QString installError READ installErrorText NOTIFY installErrorChanged)
    // Not part of the contract: true once the window's first frame is on
    // screen, so the QML can leave work that is not needed for it until then.
    Q_PROPERTY(bool firstFrameShown READ firstFrameShown NOTIFY firstFrameShownChanged)
    // Not part of the contract: whether the user's latest input came from the
    // keyboard rather than the pointer. Focus is drawn only then, so a window
    // used with the mouse looks exactly as it always has.
    Q_PROPERTY(bool focusFromKeyboard READ focusFromKeyboard NOTIFY focusFromKeyboardChanged)

public:
    // Starts with an empty log list of its own, so the QML has a model to bind to before the
    // controller supplies one.
    explicit QtInstallerWindow(QObject* parent = nullptr);
    ~QtInstallerWindow() override;

    // The QML window this object drives; set once after the QML is loaded.
    void attach(QQuickWindow* window);
    // Null before attach and after the window has been destroyed.
    QQuickWindow* quick_window() const { return window_; }

    // InstallerWindow: properties.
    WizardPage current_page() const override { return current_page_; }
    void set_current_page(WizardPage page) override;
    std::string install_path() const override { return install_path_.toStdString(); }
    void set_install_path(std::string path) override;
    bool create_desktop_shortcut() const override { return create_desktop_shortcut_; }
    // Serves the controller and the QML property alike, so a user's tick and a controller's change
    // take the same path and raise the same signal.
    void set_create_desktop_shortcut(bool value) override;
    bool add_to_start_menu() const override { return add_to_start_menu_; }
    void set_add_to_start_menu(bool value) override;
    bool desktop_shortcut_unavailable() const override { return desktop_shortcut_unavailable_; }
    // Changes this flag only; create_desktop_shortcut() keeps its value, so a caller that wants
    // both changed must set both.
    void set_desktop_shortcut_unavailable(bool value) override;
    bool launch_after_install() const override { return launch_after_install_; }
    void set_launch_after_install(bool value) override;
    std::string available_space() const override { return available_space_.toStdString(); }
    void set_available_space(std::string text) override;
    std::string required_space() const override { return required_space_.toStdString(); }
    void set_required_space(std::string text) override;
    std::string total_size() const override { return total_size_.toStdString(); }
    void set_total_size(std::string text) override;
    // Returns a copy of the rows; changing it does not alter the table, which is updated through
    // set_component_rows.
    std::vector<ComponentRow> component_rows() const override { return component_rows_.rows(); }
    void set_component_rows(std::vector<ComponentRow> rows) override;
    // Returns the list itself, not a copy: a line appended through this pointer appears in the
    // view at once.
    std::shared_ptr<LineList> log_lines() const override { return log_lines_; }
    // Takes a list from make_line_list; null or another implementation of LineList panics.
    void set_log_lines(std::shared_ptr<LineList> lines) override;
    int log_line_count() const override { return log_line_count_; }
    void set_log_line_count(int count) override;
    float install_progress() const override { return install_progress_; }
    // Stored as given, without clamping, so the caller keeps it within the range the QML expects.
    void set_install_progress(float value) override;
    bool install_finished() const override { return install_finished_; }
    void set_install_finished(bool value) override;
    bool install_succeeded() const override { return install_succeeded_; }
    // Finished, succeeded and the error text are independent: setting one leaves the others alone,
    // and each signals separately. A binding that reads several can therefore run between two of
    // these calls, so the order in which the caller sets them matters.
    void set_install_succeeded(bool value) override;
    std::string install_error() const override { return install_error_.toStdString(); }
    void set_install_error(std::string text) override;
    // Creates a list without showing it; it becomes visible once passed to set_log_lines. When the
    // last reference goes, the model is deleted by the event loop rather than on the spot.
    std::shared_ptr<LineList> make_line_list() override;

    // InstallerWindow: callbacks.
    void on_back_clicked(std::function<void()> handler) override { back_clicked_ = std::move(handler); }
    // Registering again replaces the earlier handler, and an empty function turns the click back
    // into a no-op. The same holds for the other callbacks.
    void on_next_clicked(std::function<void()> handler) override { next_clicked_ = std::move(handler); }
    void on_browse_clicked(std::function<void()> handler) override { browse_clicked_ = std::move(handler); }
    void on_reset_path_clicked(std::function<void()> handler) override { reset_path_clicked_ = std::move(handler); }
    void on_install_path_edited(std::function<void(const std::string&)> handler) override {
        install_path_edited_ = std::move(handler);
    }
    void on_minimize_clicked(std::function<void()> handler) override { minimize_clicked_ = std::move(handler); }
    void on_maximize_clicked(std::function<void()> handler) override { maximize_clicked_ = std::move(handler); }
    void on_close_clicked(std::function<void()> handler) override { close_clicked_ = std::move(handler); }
    void on_move_window(std::function<void(float, float)> handler) override { move_window_ = std::move(handler); }

    // InstallerWindow: the host window.
    void set_logical_size(float width, float height) override;
    // Physical pixels per logical unit, or 1.0 while there is no window.
    float scale_factor() const override;
    PhysicalPosition physical_position() const override;
    // Computed from the logical size on each call, so it follows a change of the pixel ratio.
    PhysicalSize physical_size() const override;
    void set_physical_position(PhysicalPosition position) override;
    void set_logical_position(LogicalPosition position) override;
    bool is_maximized() const override;
    void set_maximized(bool maximized) override;
    void set_minimized(bool minimized) override;
    // Success means the platform window exists, not that anything has been drawn yet;
    // firstFrameShown tells that.
    std::expected<void, std::string> show() override;
    std::expected<void, std::string> hide() override;

    // What the QML side calls.
    Q_INVOKABLE void backClicked();
    Q_INVOKABLE void nextClicked();
    Q_INVOKABLE void browseClicked();
    Q_INVOKABLE void resetPathClicked();
    // Separate from writing the installPath property: this call only informs the controller, while
    // the write only updates the stored text.
    Q_INVOKABLE void installPathEdited(const QString& text);
    Q_INVOKABLE void minimizeClicked();
    Q_INVOKABLE void maximizeClicked();
    Q_INVOKABLE void closeClicked();
    // The offsets are handed to the controller's handler unchanged; nothing moves unless that
    // handler sets a new position.
    Q_INVOKABLE void moveWindow(float dx, float dy);
    // Tells assistive technology again that `item` has the focus, for when the
    // page changed under a control that kept it.
    Q_INVOKABLE void announceFocus(QQuickItem* item);

    // The page as QML compares it with the names in WizardPage.
    int currentPageIndex() const { return static_cast<int>(current_page_); }
    QString installPathText() const { return install_path_; }
    // Writing the text already held emits nothing, so a text field bound both ways settles after
    // one round.
    void setInstallPathText(const QString& text);
    QString availableSpaceText() const { return available_space_; }
    QString requiredSpaceText() const { return required_space_; }
    QString totalSizeText() const { return total_size_; }
    QString installErrorText() const { return install_error_; }
    bool firstFrameShown() const { return first_frame_shown_; }
    bool focusFromKeyboard() const { return focus_from_keyboard_; }
    // The model is a member, so this pointer stays the same for the object's lifetime, as the
    // CONSTANT property promises.
    QAbstractItemModel* componentRowModel() { return &component_rows_; }
    // Unlike the component model, this pointer changes with each new list, so the QML has to
    // follow logLinesChanged.
    QAbstractItemModel* logLineModel() const;

signals:
    // The signals go out after the field has its new value, so a slot can read the property
    // directly.
    void currentPageChanged();
    void installPathChanged();
    void createDesktopShortcutChanged();
    void addToStartMenuChanged();
    void desktopShortcutUnavailableChanged();
    void launchAfterInstallChanged();
    void availableSpaceChanged();
    void requiredSpaceChanged();
    void totalSizeChanged();
    // Emitted by each set_log_lines call, even for the same list. Appended lines do not raise it;
    // the model announces those as inserted rows.
    void logLinesChanged();
    void logLineCountChanged();
    void installProgressChanged();
    void installFinishedChanged();
    void installSucceededChanged();
    void installErrorChanged();
    // Emitted at most once per attached window, as the flag is never set back to false.
    void firstFrameShownChanged();
    void focusFromKeyboardChanged();

protected:
    // Watches the attached window's input to keep focus_from_keyboard_ current.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Not owned. The QPointer clears itself when the window is destroyed, which is why the window
    // methods test it on every call.
    QPointer<QQuickWindow> window_;
    bool first_frame_shown_ = false;
    bool focus_from_keyboard_ = false;

    // These initial values are what the QML reads before the controller sets anything; no signal
    // announces them.
    WizardPage current_page_ = WizardPage::Welcome;
    QString install_path_;
    bool create_desktop_shortcut_ = true;
    bool add_to_start_menu_ = true;
    bool desktop_shortcut_unavailable_ = false;
    bool launch_after_install_ = true;
    QString available_space_;
    QString required_space_;
    QString total_size_;
    ComponentRowModel component_rows_;
    // Holds a LineListModel underneath: the constructor makes one and set_log_lines rejects
    // anything else.
    std::shared_ptr<LineList> log_lines_;
    int log_line_count_ = 0;
    float install_progress_ = 0.0f;
    bool install_finished_ = false;
    bool install_succeeded_ = false;
    QString install_error_;

    // Empty until registered. Whatever a handler captures by reference must stay alive until the
    // handler is replaced or this object is gone.
    std::function<void()> back_clicked_;
    std::function<void()> next_clicked_;
    std::function<void()> browse_clicked_;
    std::function<void()> reset_path_clicked_;
    std::function<void(const std::string&)> install_path_edited_;
    std::function<void()> minimize_clicked_;
    std::function<void()> maximize_clicked_;
    std::function<void()> close_clicked_;
    std::function<void(float, float)> move_window_;
};

}  // namespace fenwix::ui
