#include "installer/wizard_controller.h"

#include <thread>

#include "installer/product.h"
#include "platform/known_folders.h"
#include "platform/log.h"
#include "platform/path_text.h"

namespace fenwix {
namespace {

using Path = std::filesystem::path;

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return lower(x) == lower(y); });
}

// The last component as a user reads the path: trailing separators do not
// count, a root or an empty path has none.
std::optional<std::string> last_component(const Path& path) {
    Path trimmed = path;
    while (!trimmed.empty() && trimmed.filename().empty() && trimmed.has_relative_path()) {
        trimmed = trimmed.parent_path();
    }
    const Path name = trimmed.filename();
    if (name.empty() || name == "..") {
        return std::nullopt;
    }
    return platform::display_text(name);
}

}  // namespace

Path default_install_path() {
    const Path base = platform::known_folder(platform::KnownFolder::LocalAppData).value_or(Path("."));
    return base / PRODUCT_FOLDER_NAME;
}

std::string ensure_product_folder(std::string_view folder) {
    const Path path = platform::path_from_utf8(folder);
    if (auto last = last_component(path); last && equals_ignoring_ascii_case(*last, PRODUCT_FOLDER_NAME)) {
        return std::string(folder);
    }
    return platform::display_text(path / PRODUCT_FOLDER_NAME);
}

WizardController::WizardController(UiToolkit& toolkit) : toolkit_(toolkit) {}

void WizardController::refresh_available_space(InstallerWindow& /*window*/) {
    // The free-space figure arrives with the install engine's volume lookup.
}

void WizardController::start_summary_prefetch(const std::weak_ptr<InstallerWindow>& /*window*/) {
    // The install plan fetch arrives with the network layer.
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
    window->on_browse_clicked([]() {
        // The folder picker arrives with the wizard's workers.
    });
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
    const int page = window.current_page();
    if (page == 1 || page == 2) {
        window.set_current_page(page - 1);
    }
}

void WizardController::next(const std::shared_ptr<InstallerWindow>& window) {
    switch (window->current_page()) {
    case 0:
        window->set_current_page(1);
        break;
    case 1:
        window->set_install_path(ensure_product_folder(window->install_path()));
        refresh_available_space(*window);
        window->set_current_page(2);
        break;
    case 2:
        window->set_current_page(3);
        log::info(MODULE_MAIN, "Starting install into {} (desktop shortcut: {}, start menu: {})",
                  window->install_path(), window->create_desktop_shortcut(), window->add_to_start_menu());
        // The installation worker arrives with the install engine.
        break;
    case 3:
        if (window->install_finished()) {
            window->set_current_page(4);
        }
        break;
    case 4:
        close(window);
        break;
    default:
        break;
    }
}

}  // namespace fenwix
