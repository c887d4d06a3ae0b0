#pragma once

#include <QGuiApplication>
#include <QQmlApplicationEngine>

#include <memory>
#include <mutex>

#include "installer/ui_toolkit.h"

namespace fenwix::ui {

// Qt behind the toolkit interface: the application object, the QML engine and
// the one window. Qt's own messages go to the log under their category.
class QtToolkit final : public UiToolkit {
public:
    QtToolkit();
    ~QtToolkit() override;
    QtToolkit(const QtToolkit&) = delete;
    QtToolkit& operator=(const QtToolkit&) = delete;

    std::expected<std::shared_ptr<InstallerWindow>, std::string> create_window() override;
    std::expected<void, std::string> run_event_loop() override;
    void quit_event_loop() override;
    PostToUi poster() override;
    DisplayList display_list() override;
    void choose_folder(std::string title, FolderChoice choice) override;

private:
    struct PostTarget {
        std::mutex mutex;
        QObject* receiver = nullptr;
    };

    std::shared_ptr<PostTarget> post_target_ = std::make_shared<PostTarget>();
    std::unique_ptr<QGuiApplication> app_;
    std::unique_ptr<QQmlApplicationEngine> engine_;
};

// The module path of Qt's messages that name no category.
inline constexpr std::string_view QT_DEFAULT_CATEGORY_MODULE = "qt.default";

// Routes Qt's messages into the log under their category; a fatal one (no
// display, no platform plugin) is the fatal start-up error.
void route_qt_messages_to_log();

// The host's error box while Qt has a real display; the system's (or standard
// error) otherwise. Callable from any thread.
void show_qt_error_dialog(std::string_view caption, std::string_view text);

}  // namespace fenwix::ui
