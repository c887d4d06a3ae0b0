#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "installer/wizard_page.h"
#include "integration/window_placement.h"

namespace fenwix {

// One row of the Preview page's component table.
struct ComponentRow {
    std::string name;
    std::string size;

    bool operator==(const ComponentRow&) const = default;
};

// A growable list of lines that the window shows as it grows: the controller
// keeps a handle to the list it installed and appends to it.
class LineList {
public:
    virtual ~LineList() = default;
    virtual void append(std::string line) = 0;
    virtual std::size_t size() const = 0;
    virtual std::string at(std::size_t index) const = 0;
};

// The wizard window as the controller sees it: the public properties (named
// after the window's kebab-case properties), the nine callbacks and the host
// window's own operations. Everything belongs to the UI thread.
//
// Defaults when created: current-page Welcome, install-path "", the three option
// check boxes true, desktop-shortcut-unavailable false, the size texts "",
// empty component rows and log lines, log-line-count 0, install-progress 0,
// install-finished and install-succeeded false, install-error "".
class InstallerWindow {
public:
    virtual ~InstallerWindow() = default;

    // --- properties (in: the controller writes; in-out: the user too) ---
    virtual WizardPage current_page() const = 0;  // in
    virtual void set_current_page(WizardPage page) = 0;
    virtual std::string install_path() const = 0;  // in-out
    virtual void set_install_path(std::string path) = 0;
    virtual bool create_desktop_shortcut() const = 0;  // in-out
    virtual void set_create_desktop_shortcut(bool value) = 0;
    virtual bool add_to_start_menu() const = 0;  // in-out
    virtual void set_add_to_start_menu(bool value) = 0;
    virtual bool desktop_shortcut_unavailable() const = 0;  // in
    virtual void set_desktop_shortcut_unavailable(bool value) = 0;
    virtual bool launch_after_install() const = 0;  // in-out
    virtual void set_launch_after_install(bool value) = 0;
    virtual std::string available_space() const = 0;  // in
    virtual void set_available_space(std::string text) = 0;
    virtual std::string required_space() const = 0;  // in
    virtual void set_required_space(std::string text) = 0;
    virtual std::string total_size() const = 0;  // in
    virtual void set_total_size(std::string text) = 0;
    virtual std::vector<ComponentRow> component_rows() const = 0;  // in, replaced whole
    virtual void set_component_rows(std::vector<ComponentRow> rows) = 0;
    virtual std::shared_ptr<LineList> log_lines() const = 0;  // in
    virtual void set_log_lines(std::shared_ptr<LineList> lines) = 0;
    virtual int log_line_count() const = 0;  // in
    virtual void set_log_line_count(int count) = 0;
    virtual float install_progress() const = 0;  // in
    virtual void set_install_progress(float value) = 0;
    virtual bool install_finished() const = 0;  // in
    virtual void set_install_finished(bool value) = 0;
    virtual bool install_succeeded() const = 0;  // in
    virtual void set_install_succeeded(bool value) = 0;
    virtual std::string install_error() const = 0;  // in
    virtual void set_install_error(std::string text) = 0;

    // A new, empty list of the kind this window can show in log-lines.
    virtual std::shared_ptr<LineList> make_line_list() = 0;

    // --- callbacks: connecting a second handler replaces the first ---
    virtual void on_back_clicked(std::function<void()> handler) = 0;
    virtual void on_next_clicked(std::function<void()> handler) = 0;
    virtual void on_browse_clicked(std::function<void()> handler) = 0;
    virtual void on_reset_path_clicked(std::function<void()> handler) = 0;
    virtual void on_install_path_edited(std::function<void(const std::string&)> handler) = 0;
    virtual void on_minimize_clicked(std::function<void()> handler) = 0;
    virtual void on_maximize_clicked(std::function<void()> handler) = 0;
    virtual void on_close_clicked(std::function<void()> handler) = 0;
    // Drag offset in logical pixels, relative to where the press began.
    virtual void on_move_window(std::function<void(float dx, float dy)> handler) = 0;

    // --- the host window ---
    virtual void set_logical_size(float width, float height) = 0;
    virtual float scale_factor() const = 0;
    virtual PhysicalPosition physical_position() const = 0;
    virtual PhysicalSize physical_size() const = 0;
    virtual void set_physical_position(PhysicalPosition position) = 0;
    virtual void set_logical_position(LogicalPosition position) = 0;
    virtual bool is_maximized() const = 0;
    virtual void set_maximized(bool maximized) = 0;
    virtual void set_minimized(bool minimized) = 0;
    virtual std::expected<void, std::string> show() = 0;
    virtual std::expected<void, std::string> hide() = 0;
};

}  // namespace fenwix
