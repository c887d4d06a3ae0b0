// Shows the Windows window on its own, as start-up prepares it, for the
// screenshots and for trying it by hand:
//   win32_window_show [PAGE [NAME=VALUE...]]   PAGE 0 to 4 (default 0)
// with the properties the page shows: path, required, available, total,
// row=NAME|SIZE and line=TEXT (each as often as needed), progress, finished,
// succeeded, error, launch (0 or 1 for the flags). The window buttons and
// Back and Next work as in the wizard; Close ends it.

// Before <windows.h>: the registry's status names below it are macros there.
#include "installer/wizard_controller.h"

#include <windows.h>
#include <shellapi.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "installer/wizard_page.h"
#include "platform/known_folders.h"
#include "platform/path_text.h"
#include "platform/win32/wide_text.h"
#include "integration/window_placement.h"
#include "ui/win32/win32_installer_window.h"
#include "ui/win32/win32_toolkit.h"

// Builds one real installer window through the toolkit, gives it placeholder texts, and lets the
// command-line arguments overwrite them before the window is first shown. The handlers set after
// that take the controller's place: Back and Next only change the page number, and no installation
// runs behind them. The toolkit outlives the handlers' use of it because run_event_loop() is
// called from this same function. The program ends with 1 when the window cannot be created or
// shown or the loop reports failure, otherwise with 0.
int main() {
    using namespace fenwix;
    // The arguments in UTF-8, whatever the code page (status lines are Unicode).
    int argc = 0;
    wchar_t** wide_argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    std::vector<std::string> argv;
    for (int i = 0; i < argc; ++i) {
        argv.push_back(platform::win32::to_utf8(wide_argv[i]));
    }
    ui::win32::Win32Toolkit toolkit;
    auto created = toolkit.create_window();
    if (!created) {
        MessageBoxW(nullptr, L"The window could not be created.", L"win32_window_show", MB_OK);
        return 1;
    }
    std::shared_ptr<InstallerWindow> window = *created;
    window->set_logical_size(static_cast<float>(WINDOW_WIDTH), static_cast<float>(WINDOW_HEIGHT));
    const auto sleep = [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); };
    // The logical size has to be set before this, because centring works from the physical size
    // that results. Without a position the window is left where it is.
    if (auto position = center_window(toolkit.display_list(), sleep, window->physical_size())) {
        window->set_physical_position(*position);
    }
    window->set_install_path(platform::display_text(default_install_path()));
    window->set_required_space("Calculating...");
    window->set_total_size("Calculating...");
    window->set_available_space("Unknown");
    // The window receives the list while it is still empty; the line= arguments below append to it
    // through this same pointer.
    auto lines = window->make_line_list();
    window->set_log_lines(lines);

    std::vector<ComponentRow> rows;
    // Properties start at index 2, so the page must be given before them. With path=X as the first
    // argument, atoi reads it as page 0 and the path is not set.
    for (int i = 2; i < argc; ++i) {
        const std::string argument = argv[i];
        const auto equals = argument.find('=');
        const std::string name = argument.substr(0, equals);
        // Only the first '=' splits, so line=a=b gives the value "a=b". An argument without '=' is
        // all name with an empty value, which for a flag means false.
        const std::string value = equals == std::string::npos ? "" : argument.substr(equals + 1);
        if (name == "path") {
            window->set_install_path(value);
        } else if (name == "required") {
            window->set_required_space(value);
        } else if (name == "available") {
            window->set_available_space(value);
        } else if (name == "total") {
            window->set_total_size(value);
        } else if (name == "row") {
            const auto bar = value.find('|');
            // "Core|12 MB" becomes the name "Core" and the size "12 MB"; without a bar the whole
            // value is the name and the size is empty.
            rows.push_back({value.substr(0, bar), bar == std::string::npos ? "" : value.substr(bar + 1)});
        } else if (name == "line") {
            lines->append(value);
            // The count is a property apart from the list, so it has to follow each append.
            window->set_log_line_count(static_cast<int>(lines->size()));
        } else if (name == "progress") {
            window->set_install_progress(std::stof(value));
        } else if (name == "finished") {
            window->set_install_finished(value == "1");
        } else if (name == "succeeded") {
            window->set_install_succeeded(value == "1");
        } else if (name == "error") {
            window->set_install_error(value);
        } else if (name == "launch") {
            window->set_launch_after_install(value == "1");
        }
    }
    if (!rows.empty()) {
        window->set_component_rows(rows);
    }

    const int page = argc > 1 ? std::atoi(argv[1].c_str()) : 0;
    // Text that is no number counts as 0, and the clamp keeps the cast within the five pages: 9
    // becomes 4 and -1 becomes 0.
    window->set_current_page(static_cast<WizardPage>(std::clamp(page, 0, 4)));
    // The window stores these handlers, so a shared pointer captured in them would keep the window
    // alive through itself.
    std::weak_ptr<InstallerWindow> weak = window;
    window->on_back_clicked([weak] {
        if (auto w = weak.lock()) w->set_current_page(static_cast<WizardPage>(static_cast<int>(w->current_page()) - 1));
    });
    window->on_next_clicked([weak, &toolkit] {
        if (auto w = weak.lock()) {
            // Finish is the last page, so Next ends the program there instead of stepping to a
            // page 5.
            if (w->current_page() == WizardPage::Finish) {
                toolkit.quit_event_loop();
            } else {
                w->set_current_page(static_cast<WizardPage>(static_cast<int>(w->current_page()) + 1));
            }
        }
    });
    window->on_minimize_clicked([weak] {
        if (auto w = weak.lock()) w->set_minimized(true);
    });
    window->on_maximize_clicked([weak] {
        if (auto w = weak.lock()) w->set_maximized(!w->is_maximized());
    });
    window->on_close_clicked([weak, &toolkit] {
        if (auto w = weak.lock()) (void)w->hide();
        toolkit.quit_event_loop();
    });
    window->on_move_window([weak, &toolkit](float dx, float dy) {
        if (auto w = weak.lock()) {
            // The drag arrives as an offset, so each call starts from the window's present
            // physical position; the result is set as a logical one.
            w->set_logical_position(compute_drag_position(toolkit.display_list(), w->scale_factor(),
                                                          w->physical_position(), w->physical_size(), {dx, dy}));
        }
    });
    if (!window->show()) {
        return 1;
    }
    return toolkit.run_event_loop() ? 0 : 1;
}
