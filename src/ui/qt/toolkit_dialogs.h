#pragma once

// The dialogs the toolkit borrows from Qt Widgets (widgets_dialogs.cpp): Linux
// has no system message box or folder picker of the kind Windows has.

#include <QGuiApplication>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "installer/ui_toolkit.h"

namespace fenwix::ui::detail {

// Set while QtToolkit runs the event loop, and once the application object is
// fully built: while Qt is still starting (or failing to start) it cannot show
// a dialog of its own.
extern std::atomic<bool> event_loop_running;
extern std::atomic<bool> application_ready;

std::unique_ptr<QGuiApplication> make_application(int& argc, char** argv);

// Installs the error dialog that the crash handler and the fatal start-up
// error show; nothing, where the platform's message box serves as it is.
void install_error_dialog();

// Opens a folder picker without blocking the UI thread; `choice.apply` runs
// on the UI thread through `post` (or Qt's own event delivery).
void open_folder_picker(std::string title, const PostToUi& post, FolderChoice choice);

}  // namespace fenwix::ui::detail
