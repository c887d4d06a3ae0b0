// Shows the Windows window on its own, as start-up prepares it, for the
// screenshots and for trying it by hand:
//   win32_window_show [PAGE]   PAGE 0 to 4 (default 0)
// The window buttons and Back and Next work as in the wizard; Close ends it.

#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "installer/wizard_page.h"
#include "integration/display.h"
#include "ui/win32/win32_installer_window.h"
#include "ui/win32/win32_toolkit.h"

int main(int argc, char** argv) {
    using namespace fenwix;
    ui::win32::Win32Toolkit toolkit;
    auto created = toolkit.create_window();
    if (!created) {
        MessageBoxW(nullptr, L"The window could not be created.", L"win32_window_show", MB_OK);
        return 1;
    }
    std::shared_ptr<InstallerWindow> window = *created;
    window->set_logical_size(static_cast<float>(WINDOW_WIDTH), static_cast<float>(WINDOW_HEIGHT));
    const auto sleep = [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); };
    if (auto position = center_window(toolkit.display_list(), sleep, window->physical_size())) {
        window->set_physical_position(*position);
    }
    window->set_install_path("C:\\users\\wine\\AppData\\Local\\Fenwix");
    window->set_required_space("Calculating...");
    window->set_total_size("Calculating...");
    window->set_available_space("Unknown");
    window->set_log_lines(window->make_line_list());

    const int page = argc > 1 ? std::atoi(argv[1]) : 0;
    window->set_current_page(static_cast<WizardPage>(std::clamp(page, 0, 4)));
    std::weak_ptr<InstallerWindow> weak = window;
    window->on_back_clicked([weak] {
        if (auto w = weak.lock()) w->set_current_page(static_cast<WizardPage>(static_cast<int>(w->current_page()) - 1));
    });
    window->on_next_clicked([weak, &toolkit] {
        if (auto w = weak.lock()) {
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
            w->set_logical_position(compute_drag_position(toolkit.display_list(), w->scale_factor(),
                                                          w->physical_position(), w->physical_size(), {dx, dy}));
        }
    });
    if (!window->show()) {
        return 1;
    }
    return toolkit.run_event_loop() ? 0 : 1;
}
