// Windows' own dialogs: no Qt Widgets in the shipped program.

#include "installer/crash_handler.h"
#include "installer/wizard_controller.h"
#include "platform/folder_picker.h"
#include "ui/qt/toolkit_dialogs.h"

namespace fenwix::ui::detail {

std::unique_ptr<QGuiApplication> make_application(int& argc, char** argv) {
    return std::make_unique<QGuiApplication>(argc, argv);
}

// The crash handler and the fatal start-up error show the system's message
// box on the failing thread, which needs no event loop: a worker's crash is
// reported even while the UI thread is busy or stuck.
void install_error_dialog() { set_error_dialog(nullptr); }

// The system's picker blocks its thread, so each click gets a worker of its
// own that shows it and hands the answer to the UI thread. Like every
// worker it goes to the crash handler when it cannot start.
void open_folder_picker(std::string title, const PostToUi& post, FolderChoice choice) {
    start_detached_worker([title = std::move(title), post, choice = std::move(choice)] {
        const std::optional<std::string> chosen = platform::pick_folder(title);
        if (!chosen) {
            return;
        }
        post([apply = choice.apply, path = choice.picked(*chosen)] { apply(path); });
    });
}

}  // namespace fenwix::ui::detail
