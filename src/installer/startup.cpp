#include "installer/startup.h"

#include <thread>

#include <fmt/format.h>

#include "installer/crash_handler.h"
#include "installer/logfile.h"
#include "installer/log_modules.h"
#include "installer/wizard_controller.h"
#include "installer/wizard_pages.h"
#include "platform/log.h"
#include "platform/path_text.h"
#include "platform/process_end.h"

namespace fenwix {

void fatal_startup_error(std::string_view toolkit_error) {
    report_fatal_error(fmt::format("The Fenwix installer could not start.\n\n{}\n\n"
                                   "This usually means the window could not be created on this machine.",
                                   toolkit_error));
    // The log is neither finished nor deleted: its Error record explains the end.
    platform::exit_immediately(1);
}

int run_wizard(UiToolkit& toolkit, WizardServices services) {
    CommitGate* const commit_gate = services.commit_gate;
    WizardController controller(toolkit, std::move(services));

    auto created = toolkit.create_window();
    if (!created) {
        fatal_startup_error(created.error());
    }
    std::shared_ptr<InstallerWindow> window = std::move(*created);

    window->set_logical_size(static_cast<float>(WINDOW_WIDTH), static_cast<float>(WINDOW_HEIGHT));

    const auto sleep = [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); };
    if (auto position = center_window(toolkit.display_list(), sleep, window->physical_size())) {
        window->set_physical_position(*position);
    } else {
        log::warn(MODULE_MAIN, "Failed to center window: {}", position.error());
    }

    window->set_desktop_shortcut_unavailable(false);

    const std::string install_path = platform::display_text(default_install_path());
    log::info(MODULE_MAIN, "Default install path: {}", install_path);
    window->set_install_path(install_path);

    window->set_required_space("Calculating...");
    window->set_total_size("Calculating...");
    controller.refresh_available_space(*window);
    controller.install_log_lines(*window);

    controller.start_summary_prefetch(window);
    controller.connect(window);

    if (auto shown = window->show(); !shown) {
        fatal_startup_error(shown.error());
    }
    if (auto ran = toolkit.run_event_loop(); !ran) {
        fatal_startup_error(ran.error());
    }

    // The window is hidden already; an installation that is moving files
    // into place or registering finishes that before the process ends.
    // Downloads are cut off, and their files go with them.
    if (commit_gate != nullptr) {
        commit_gate->close();
        commit_gate->wait_until_idle();
        commit_gate->remove_staging_files();
    }
    window.reset();
    log::info(MODULE_MAIN, "Installer exiting");
    finish_log_file();
    return 0;
}

}  // namespace fenwix
