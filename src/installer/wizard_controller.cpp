#include "installer/wizard_controller.h"

#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "installer/log_modules.h"
#include "platform/known_folders.h"
#include "platform/log.h"
#include "platform/panic.h"
#include "platform/path_text.h"
#include "platform/text_case.h"

namespace fenwix {
namespace {

using Path = std::filesystem::path;

// The path without what names no folder of its own at its end: trailing
// separators and "." components (D:\Games\. is D:\Games).
Path trimmed_end(const Path& path) {
    Path trimmed = path;
    while (!trimmed.empty() && trimmed.has_relative_path() &&
           (trimmed.filename().empty() || platform::is_dot(trimmed.filename()))) {
        trimmed = trimmed.parent_path();
    }
    return trimmed;
}

bool ends_in_dot(const Path& path) {
    Path rest = path;
    while (!rest.empty() && rest.has_relative_path() && rest.filename().empty()) {
        rest = rest.parent_path();
    }
    return platform::is_dot(rest.filename());
}

// The last component as a user reads the path: trailing separators and "."
// do not count, a root or an empty path has none.
std::optional<std::string> last_component(const Path& path) {
    const Path name = trimmed_end(path).filename();
    if (name.empty() || platform::is_dot_dot(name)) {
        return std::nullopt;
    }
    return platform::display_text(name);
}

}  // namespace

Path default_install_path() {
    const Path base =
        platform::known_folder(platform::KnownFolder::LocalAppData).value_or(platform::path_from_utf8("."));
    return base / platform::path_from_utf8(PRODUCT_FOLDER_NAME);
}

std::string ensure_product_folder(std::string_view folder) {
    const Path path = platform::path_from_utf8(folder);
    if (auto last = last_component(path); last && platform::equals_ignoring_ascii_case(*last, PRODUCT_FOLDER_NAME)) {
        return std::string(folder);
    }
    // A trailing "." counts as a trailing separator: D:\Games\. becomes
    // D:\Games\Fenwix, not D:\Games\.\Fenwix.
    const Path parent = ends_in_dot(path) ? trimmed_end(path) : path;
    return platform::display_text(parent / platform::path_from_utf8(PRODUCT_FOLDER_NAME));
}

void start_detached_worker(std::function<void()> job) {
    try {
        std::thread(std::move(job)).detach();
    } catch (const std::system_error& error) {
        panic(fmt::format("could not start a worker thread: {}", error.what()));
    }
}

WizardController::WizardController(UiToolkit& toolkit, WizardServices services)
    : toolkit_(toolkit), services_(std::move(services)) {
    if (!services_.start_worker) {
        services_.start_worker = &start_detached_worker;
    }
}

void WizardController::refresh_available_space(InstallerWindow& window) {
    fenwix::refresh_available_space(window, services_.volumes ? services_.volumes() : std::vector<platform::Volume>{});
}

void WizardController::install_log_lines(InstallerWindow& window) {
    auto lines = window.make_line_list();
    installed_lines_ = lines;
    window.set_log_lines(std::move(lines));
}

void WizardController::start_summary_prefetch(const std::weak_ptr<InstallerWindow>& window) {
    services_.start_worker([network = services_.network, post = toolkit_.poster(), window] {
        auto plan = network->fetch_install_plan();
        post([window, plan = std::move(plan)] {
            if (auto strong = window.lock()) {
                apply_install_plan(*strong, plan);
            }
        });
    });
}

void WizardController::connect(const std::shared_ptr<InstallerWindow>& window) {
    const std::weak_ptr<InstallerWindow> weak = window;
    const auto with_window = [weak](auto action) {
        return [weak, action]() {
            if (auto strong = weak.lock()) {
                action(strong);
            }
        };
    };
    window->on_move_window([this, weak](float dx, float dy) {
        if (auto strong = weak.lock()) {
            move_window(*strong, dx, dy);
        }
    });
    window->on_minimize_clicked(with_window([](const auto& w) { w->set_minimized(true); }));
    window->on_maximize_clicked(with_window([](const auto& w) { w->set_maximized(!w->is_maximized()); }));
    window->on_close_clicked([this, weak]() { close(weak); });
    window->on_browse_clicked([this, weak]() { browse(weak); });
    window->on_reset_path_clicked(with_window([this](const auto& w) {
        w->set_install_path(platform::display_text(default_install_path()));
        refresh_available_space(*w);
    }));
    window->on_install_path_edited([this, weak](const std::string&) {
        if (auto strong = weak.lock()) {
            refresh_available_space(*strong);
        }
    });
    window->on_back_clicked(with_window([this](const auto& w) { back(*w); }));
    window->on_next_clicked(with_window([this](const auto& w) { next(w); }));
}

void WizardController::move_window(InstallerWindow& window, float dx, float dy) {
    const LogicalPosition target = compute_drag_position(toolkit_.display_list(), window.scale_factor(),
                                                         window.physical_position(), window.physical_size(),
                                                         LogicalPosition{dx, dy});
    window.set_logical_position(target);
}

void WizardController::close(const std::weak_ptr<InstallerWindow>& window) {
    if (auto strong = window.lock()) {
        (void)strong->hide();
    }
    toolkit_.quit_event_loop();
}

void WizardController::back(InstallerWindow& window) {
    switch (window.current_page()) {
    case WizardPage::Location:
        window.set_current_page(WizardPage::Welcome);
        break;
    case WizardPage::Preview:
        window.set_current_page(WizardPage::Location);
        break;
    case WizardPage::Welcome:
    case WizardPage::Installation:
    case WizardPage::Finish:
        break;
    }
}

void WizardController::next(const std::shared_ptr<InstallerWindow>& window) {
    switch (window->current_page()) {
    case WizardPage::Welcome:
        window->set_current_page(WizardPage::Location);
        break;
    case WizardPage::Location:
        window->set_install_path(ensure_product_folder(window->install_path()));
        refresh_available_space(*window);
        window->set_current_page(WizardPage::Preview);
        break;
    case WizardPage::Preview:
        window->set_current_page(WizardPage::Installation);
        log::info(MODULE_MAIN, "Starting install into {} (desktop shortcut: {}, start menu: {})",
                  window->install_path(), window->create_desktop_shortcut(), window->add_to_start_menu());
        start_installation(window);
        break;
    case WizardPage::Installation:
        if (window->install_finished()) {
            window->set_current_page(WizardPage::Finish);
        }
        break;
    case WizardPage::Finish:
        if (window->install_succeeded() && window->launch_after_install() && services_.launch) {
            services_.launch(installed_folder_);
        }
        close(window);
        break;
    }
}

// Qt's dialogs live on the UI thread, so the picker is not shown from a worker:
// the toolkit opens it without blocking, each click gets a picker of its own,
// and what the user picks arrives later on the UI thread.
void WizardController::browse(const std::weak_ptr<InstallerWindow>& window) {
    FolderChoice choice;
    choice.picked = [](const std::string& chosen) {
        // Always joined, unlike the page step: the user picked the parent folder.
        std::string path =
            platform::display_text(platform::path_from_utf8(chosen) / platform::path_from_utf8(PRODUCT_FOLDER_NAME));
        log::info(MODULE_MAIN, "Install path picked: {}", path);
        return path;
    };
    choice.apply = [this, window](const std::string& path) {
        if (auto strong = window.lock()) {
            strong->set_install_path(path);
            refresh_available_space(*strong);
        }
    };
    toolkit_.choose_folder(std::string(FOLDER_PICKER_TITLE), std::move(choice));
}

void WizardController::start_installation(const std::shared_ptr<InstallerWindow>& window) {
    const InstallRequest request{window->install_path(), window->create_desktop_shortcut(), window->add_to_start_menu()};
    installed_folder_ = platform::display_text(platform::normalized_folder(platform::path_from_utf8(request.install_dir)));
    const std::weak_ptr<InstallerWindow> weak = window;
    const std::weak_ptr<LineList> lines = installed_lines_;
    services_.start_worker([request, weak, lines, post = toolkit_.poster(), run = services_.run_install] {
        InstallReporter reporter(post_to_window(post, weak, lines));
        const InstallOutcome outcome = run(request, reporter);
        const std::string error = outcome ? std::string() : outcome.error();
        if (!outcome) {
            reporter.report_error(error);
        }
        post([weak, error] {
            if (auto strong = weak.lock()) {
                strong->set_install_succeeded(error.empty());
                strong->set_install_error(error);
                strong->set_install_finished(true);
            }
        });
    });
}

}  // namespace fenwix
