/*
 * Stands in for the installer's window, its log list and the UI toolkit, all in memory, so that
 * tests can drive the code using them without a display. FakeToolkit creates the window and keeps
 * a share of it, through which a test reads the fields and raises the stored callbacks. Work from
 * other threads goes into the toolkit's queue and runs on the thread that calls run_event_loop or
 * run_posted. Only that queue is guarded by a mutex; the other fields have no lock.
 */
#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

#include "installer/installer_window.h"
#include "installer/ui_toolkit.h"

namespace fenwix {

// Pages by name in test failures.
inline void PrintTo(WizardPage page, std::ostream* out) {
    // Indexed by the page's numeric value, so the names must keep the order of WizardPage, and a
    // new page needs a name here.
    constexpr const char* names[] = {"Welcome", "Location", "Preview", "Installation", "Finish"};
    *out << names[static_cast<int>(page)];
}

}  // namespace fenwix

namespace fenwix::test {

class FakeLineList final : public LineList {
public:
    void append(std::string line) override { lines.push_back(std::move(line)); }
    std::size_t size() const override { return lines.size(); }
    // Throws std::out_of_range on a bad index, so a wrong index fails the test clearly.
    std::string at(std::size_t index) const override { return lines.at(index); }

    std::vector<std::string> lines;
};

// A plain window for controller and start-up tests: properties are fields,
// callbacks are stored so a test can raise them, host operations are recorded.
class FakeInstallerWindow final : public InstallerWindow {
public:
    WizardPage current_page() const override { return page; }
    // Setters only store the value and raise no callback. A test that imitates a user's edit must
    // set the field and call the stored callback itself.
    void set_current_page(WizardPage value) override { page = value; }
    std::string install_path() const override { return path; }
    void set_install_path(std::string value) override { path = std::move(value); }
    bool create_desktop_shortcut() const override { return desktop_shortcut; }
    void set_create_desktop_shortcut(bool value) override { desktop_shortcut = value; }
    bool add_to_start_menu() const override { return start_menu; }
    void set_add_to_start_menu(bool value) override { start_menu = value; }
    bool desktop_shortcut_unavailable() const override { return shortcut_unavailable; }
    void set_desktop_shortcut_unavailable(bool value) override { shortcut_unavailable = value; }
    bool launch_after_install() const override { return launch; }
    void set_launch_after_install(bool value) override { launch = value; }
    std::string available_space() const override { return available; }
    void set_available_space(std::string value) override { available = std::move(value); }
    std::string required_space() const override { return required; }
    void set_required_space(std::string value) override { required = std::move(value); }
    std::string total_size() const override { return total; }
    void set_total_size(std::string value) override { total = std::move(value); }
    std::vector<ComponentRow> component_rows() const override { return rows; }
    void set_component_rows(std::vector<ComponentRow> value) override { rows = std::move(value); }
    // Hands out the list itself, not a copy, so lines appended through any holder are seen by all
    // of them.
    std::shared_ptr<LineList> log_lines() const override { return lines; }
    void set_log_lines(std::shared_ptr<LineList> value) override { lines = std::move(value); }
    int log_line_count() const override { return line_count; }
    // Not tied to the size of the list: it holds whatever was last set, so a test can check that
    // the two were kept in step.
    void set_log_line_count(int value) override { line_count = value; }
    float install_progress() const override { return progress; }
    void set_install_progress(float value) override { progress = value; }
    bool install_finished() const override { return finished; }
    void set_install_finished(bool value) override { finished = value; }
    bool install_succeeded() const override { return succeeded; }
    void set_install_succeeded(bool value) override { succeeded = value; }
    std::string install_error() const override { return error; }
    void set_install_error(std::string value) override { error = std::move(value); }
    // The new list is not shown by the window until it is passed to set_log_lines.
    std::shared_ptr<LineList> make_line_list() override { return std::make_shared<FakeLineList>(); }

    // Each of these keeps one handler, and a later registration replaces the earlier one. Calling
    // a field before anything is registered throws std::bad_function_call.
    void on_back_clicked(std::function<void()> h) override { back_clicked = std::move(h); }
    void on_next_clicked(std::function<void()> h) override { next_clicked = std::move(h); }
    void on_browse_clicked(std::function<void()> h) override { browse_clicked = std::move(h); }
    void on_reset_path_clicked(std::function<void()> h) override { reset_path_clicked = std::move(h); }
    void on_install_path_edited(std::function<void(const std::string&)> h) override { install_path_edited = std::move(h); }
    void on_minimize_clicked(std::function<void()> h) override { minimize_clicked = std::move(h); }
    void on_maximize_clicked(std::function<void()> h) override { maximize_clicked = std::move(h); }
    void on_close_clicked(std::function<void()> h) override { close_clicked = std::move(h); }
    void on_move_window(std::function<void(float, float)> h) override { move_window = std::move(h); }

    void set_logical_size(float w, float h) override {
        logical_width = w;
        logical_height = h;
        // Uses the scale of this moment and drops fractions: a width of 801 at scale 1.25 is
        // 1001.25 and becomes 1001. A later change of scale leaves the stored size as it was.
        physical = PhysicalSize{static_cast<std::uint32_t>(w * scale), static_cast<std::uint32_t>(h * scale)};
    }
    float scale_factor() const override { return scale; }
    PhysicalPosition physical_position() const override { return position; }
    PhysicalSize physical_size() const override { return physical; }
    void set_physical_position(PhysicalPosition value) override { position = value; }
    // Kept apart from the physical position, and neither updates the other. The field stays empty
    // until this is called, so a test can tell whether a logical position was ever set.
    void set_logical_position(LogicalPosition value) override { logical_position = value; }
    bool is_maximized() const override { return maximized; }
    void set_maximized(bool value) override { maximized = value; }
    void set_minimized(bool value) override { minimized = value; }
    std::expected<void, std::string> show() override {
        // A non-empty text makes showing fail with that text, and the window stays invisible.
        if (!show_error.empty()) {
            return std::unexpected(show_error);
        }
        visible = true;
        return {};
    }
    std::expected<void, std::string> hide() override {
        visible = false;
        return {};
    }

    // Properties, with the window's defaults.
    WizardPage page = WizardPage::Welcome;
    std::string path;
    bool desktop_shortcut = true;
    bool start_menu = true;
    bool shortcut_unavailable = false;
    bool launch = true;
    std::string available, required, total;
    std::vector<ComponentRow> rows;
    // Starts as a real, empty list, so lines can be appended before anyone sets another.
    std::shared_ptr<LineList> lines = std::make_shared<FakeLineList>();
    int line_count = 0;
    float progress = 0.0f;
    bool finished = false, succeeded = false;
    std::string error;

    std::function<void()> back_clicked, next_clicked, browse_clicked, reset_path_clicked;
    std::function<void(const std::string&)> install_path_edited;
    std::function<void()> minimize_clicked, maximize_clicked, close_clicked;
    std::function<void(float, float)> move_window;

    float scale = 1.0f;
    float logical_width = 0, logical_height = 0;
    PhysicalSize physical;
    PhysicalPosition position;
    std::optional<LogicalPosition> logical_position;
    bool maximized = false, minimized = false, visible = false;
    std::string show_error;
};

// A toolkit without a window system: the event loop runs the posted closures
// and then the test's script until something asks it to quit.
class FakeToolkit final : public UiToolkit {
public:
    std::expected<std::shared_ptr<InstallerWindow>, std::string> create_window() override {
        // A failure leaves the window field as it was, which is null if none was created before.
        if (!create_error.empty()) {
            return std::unexpected(create_error);
        }
        window = std::make_shared<FakeInstallerWindow>();
        // Copied once, so a test must set the toolkit's show_error before the window is created.
        window->show_error = show_error;
        // Remembers the list the window started with, so a test can tell whether it was replaced
        // later.
        initial_lines = window->lines;
        return window;
    }

    std::expected<void, std::string> run_event_loop() override {
        running = true;
        // The script runs first and gets the window by reference, so create_window must have
        // succeeded before. What it posts is run straight afterwards.
        if (while_running) {
            while_running(*window);
        }
        // Drains the queue once without waiting for workers. A closure posted after the queue was
        // found empty stays there until the next drain.
        run_posted();
        running = false;
        return {};
    }

    // Runs what workers posted so far, in order, as the event loop would.
    void run_posted() {
        for (;;) {
            std::function<void()> closure;
            {
                // The lock covers only taking the closure out. It must be released before the
                // call, because a closure may post another and the mutex is not recursive. Such a
                // closure goes to the back of the queue and still runs in this drain.
                std::lock_guard lock(posted_mutex);
                if (posted.empty()) {
                    return;
                }
                closure = std::move(posted.front());
                posted.pop_front();
            }
            closure();
        }
    }
    // Only records the request: closures already posted are still run.
    void quit_event_loop() override {
        running = false;
        ++quit_requests;
    }
    PostToUi poster() override {
        // Captures the toolkit by pointer, so the toolkit must outlive every copy of this
        // function, including those held by workers.
        return [this](std::function<void()> closure) {
            std::lock_guard lock(posted_mutex);
            posted.push_back(std::move(closure));
        };
    }
    void choose_folder(std::string title, FolderChoice choice) override {
        // Returns at once without an answer. Title and choice share the same index, the one
        // answer_picker takes.
        picker_titles.push_back(std::move(title));
        open_pickers.push_back(std::move(choice));
    }
    // Answers picker `index` as the system's picker would: the answer is
    // taken where it arrives, and applied on the UI thread when the loop runs.
    void answer_picker(std::size_t index, const std::optional<std::string>& chosen) {
        // No value means the picker was cancelled: nothing is posted and neither callback runs.
        if (chosen) {
            // Both captures are evaluated now, so picked runs on the calling thread and only apply
            // waits for the drain. The entry is not removed, so later pickers keep their indexes.
            poster()([apply = open_pickers.at(index).apply, path = open_pickers.at(index).picked(*chosen)] {
                apply(path);
            });
        }
    }
    DisplayList display_list() override {
        // Reads the displays when called, so a test can change them after handing out the
        // function.
        return [this]() -> std::expected<std::vector<Display>, std::string> { return displays; };
    }

    std::string create_error;
    std::string show_error;
    std::vector<Display> displays{{0, 0, 1920, 1080, true}};
    std::function<void(FakeInstallerWindow&)> while_running;
    std::shared_ptr<FakeInstallerWindow> window;
    std::shared_ptr<LineList> initial_lines;
    std::mutex posted_mutex;
    std::deque<std::function<void()>> posted;
    std::vector<std::string> picker_titles;
    std::vector<FolderChoice> open_pickers;
    bool running = false;
    int quit_requests = 0;
};

}  // namespace fenwix::test
