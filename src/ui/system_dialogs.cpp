// Windows' own dialogs: no Qt Widgets in the shipped program.

#include <thread>

#include "installer/crash_handler.h"
#include "platform/folder_picker.h"
#include "ui/toolkit_dialogs.h"

namespace fenwix::ui::detail {

std::unique_ptr<QGuiApplication> make_application(int& argc, char** argv) {
    return std::make_unique<QGuiApplication>(argc, argv);
}

// The crash handler and the fatal start-up error show the system's message
// box on the failing thread, which needs no event loop: a worker's crash is
// reported even while the UI thread is busy or stuck.
void install_error_dialog() { set_error_dialog(nullptr); }

// The system's picker blocks its thread, so each click gets a worker of its
// own that shows it and hands the answer to the UI thread.
void open_folder_picker(std::string title, const PostToUi& post,
                        std::function<void(std::optional<std::string>)> done) {
    std::thread([title = std::move(title), post, done = std::move(done)]() mutable {
        std::optional<std::string> chosen = platform::pick_folder(title);
        post([done = std::move(done), chosen = std::move(chosen)]() mutable { done(std::move(chosen)); });
    }).detach();
}

}  // namespace fenwix::ui::detail
