#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "installer/frame_layout.h"
#include "installer/installer_window.h"
#include "ui/win32/accessible.h"
#include "ui/win32/animation.h"
#include "ui/win32/painter.h"

namespace fenwix::ui::win32 {

class Win32Toolkit;

// The window's own controls: BUTTON-class controls that the window draws
// itself (keyboard, focus and what a screen reader reads come from Windows),
// in the order Tab visits them.
enum class Control : int {
    DesktopShortcut = 101,
    StartMenu,
    Folder,  // an EDIT control: the folder field's text
    Browse,
    Reset,
    Launch,
    Back,
    Next,
    Minimize,
    Maximize,
    Close,
};
inline constexpr std::array<Control, 11> CONTROLS{
    Control::DesktopShortcut, Control::StartMenu, Control::Folder,   Control::Browse,
    Control::Reset,           Control::Launch,    Control::Back,     Control::Next,
    Control::Minimize,        Control::Maximize,  Control::Close};

// log-lines as this window shows them: the window repaints when a line is added.
class Win32LineList final : public LineList {
public:
    void append(std::string line) override;
    std::size_t size() const override { return lines_.size(); }
    std::string at(std::size_t index) const override { return lines_.at(index); }

    std::function<void()> changed;

private:
    std::vector<std::string> lines_;
};

// Where the window put the parts of each page, in logical pixels. Only the
// frame is fixed; the pages follow from the heights of their texts.
struct PageHeader {
    Rect title;
    Rect description;
    float content_y = 0;  // where the page's own items begin
};
struct WelcomeLayout {
    PageHeader header;
    Rect card;
    std::array<Rect, 2> rows;  // the two check box rows, as wide as the card's content
};
struct LocationLayout {
    PageHeader header;
    Rect card, heading, explanation, field, browse, space, reset;
};
struct PreviewLayout {
    PageHeader header;
    Rect options_card;
    std::array<Rect, 3> rows;
    Rect components_card, heading;
    std::vector<Rect> components;
    Rect separator, total;
};
struct InstallationLayout {
    PageHeader header;
    Rect track, percent, log_box, list;
};
struct FinishLayout {
    PageHeader header;
    Rect error, card, launch_row, note;
};
struct PageLayouts {
    WelcomeLayout welcome;
    LocationLayout location;
    PreviewLayout preview;
    InstallationLayout installation;
    FinishLayout finish;
};

// The wizard window drawn with Windows' own means: a frameless, resizable,
// per-monitor DPI aware window with its own title bar, painted with GDI+
// and DirectWrite, around native controls.
class Win32InstallerWindow final : public InstallerWindow {
public:
    static std::expected<std::shared_ptr<Win32InstallerWindow>, std::string> create(Win32Toolkit& toolkit);
    ~Win32InstallerWindow() override;
    Win32InstallerWindow(const Win32InstallerWindow&) = delete;
    Win32InstallerWindow& operator=(const Win32InstallerWindow&) = delete;

    // InstallerWindow: properties.
    WizardPage current_page() const override { return current_page_; }
    void set_current_page(WizardPage page) override;
    std::string install_path() const override { return install_path_; }
    void set_install_path(std::string path) override;
    bool create_desktop_shortcut() const override { return create_desktop_shortcut_; }
    void set_create_desktop_shortcut(bool value) override;
    bool add_to_start_menu() const override { return add_to_start_menu_; }
    void set_add_to_start_menu(bool value) override;
    bool desktop_shortcut_unavailable() const override { return desktop_shortcut_unavailable_; }
    void set_desktop_shortcut_unavailable(bool value) override;
    bool launch_after_install() const override { return launch_after_install_; }
    void set_launch_after_install(bool value) override;
    std::string available_space() const override { return available_space_; }
    void set_available_space(std::string text) override;
    std::string required_space() const override { return required_space_; }
    void set_required_space(std::string text) override;
    std::string total_size() const override { return total_size_; }
    void set_total_size(std::string text) override;
    std::vector<ComponentRow> component_rows() const override { return component_rows_; }
    void set_component_rows(std::vector<ComponentRow> rows) override;
    std::shared_ptr<LineList> log_lines() const override { return log_lines_; }
    void set_log_lines(std::shared_ptr<LineList> lines) override;
    int log_line_count() const override { return log_line_count_; }
    void set_log_line_count(int count) override;
    float install_progress() const override { return install_progress_; }
    void set_install_progress(float value) override;
    bool install_finished() const override { return install_finished_; }
    void set_install_finished(bool value) override;
    bool install_succeeded() const override { return install_succeeded_; }
    void set_install_succeeded(bool value) override;
    std::string install_error() const override { return install_error_; }
    void set_install_error(std::string text) override;
    std::shared_ptr<LineList> make_line_list() override;

    // InstallerWindow: callbacks.
    void on_back_clicked(std::function<void()> handler) override { back_clicked_ = std::move(handler); }
    void on_next_clicked(std::function<void()> handler) override { next_clicked_ = std::move(handler); }
    void on_browse_clicked(std::function<void()> handler) override { browse_clicked_ = std::move(handler); }
    void on_reset_path_clicked(std::function<void()> handler) override { reset_path_clicked_ = std::move(handler); }
    void on_install_path_edited(std::function<void(const std::string&)> handler) override {
        install_path_edited_ = std::move(handler);
    }
    void on_minimize_clicked(std::function<void()> handler) override { minimize_clicked_ = std::move(handler); }
    void on_maximize_clicked(std::function<void()> handler) override { maximize_clicked_ = std::move(handler); }
    void on_close_clicked(std::function<void()> handler) override { close_clicked_ = std::move(handler); }
    void on_move_window(std::function<void(float, float)> handler) override { move_window_ = std::move(handler); }

    // InstallerWindow: the host window.
    void set_logical_size(float width, float height) override;
    float scale_factor() const override { return scale_; }
    PhysicalPosition physical_position() const override;
    PhysicalSize physical_size() const override;
    void set_physical_position(PhysicalPosition position) override;
    void set_logical_position(LogicalPosition position) override;
    bool is_maximized() const override;
    void set_maximized(bool maximized) override;
    void set_minimized(bool minimized) override;
    std::expected<void, std::string> show() override;
    std::expected<void, std::string> hide() override;

    // For the tests and the screenshots: the window, its controls, where the
    // frame and the Welcome page are, and the window's picture as it was last
    // drawn (0xAARRGGBB), which the controls show their parts of.
    HWND handle() const { return window_; }
    HWND control(Control which) const;
    FrameLayout frame() const { return frame_; }
    WelcomeLayout welcome() const { return pages_.welcome; }
    const PageLayouts& pages() const { return pages_; }
    // The status list's scroll offset (logical pixels from the top) and how
    // far it can scroll.
    float status_scroll() const { return scroll_y_; }
    float status_scroll_x() const { return scroll_x_; }
    // A scroll bar of the status list: the strip along the list's edge that
    // takes the pointer, and the handle in it, while the lines overflow that way.
    struct ScrollBar {
        Rect area;
        Rect handle;
    };
    std::optional<ScrollBar> scroll_bar(bool vertical) const;
    // Draws the picture first when it is not up to date.
    std::optional<std::uint32_t> pixel(int x, int y);
    // Whether an animation is still running (the picture is not final yet).
    bool animating() const;
    const std::wstring& font_family() const { return painter_->family(); }
    // What a screen reader reads of the window now (WM_GETOBJECT serves it).
    AccessibleElement accessible_tree() const;

private:
    Win32InstallerWindow(Win32Toolkit& toolkit, std::unique_ptr<Painter> painter);
    static LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    static LRESULT CALLBACK control_proc(HWND control, UINT message, WPARAM wparam, LPARAM lparam);
    bool field_focused() const;
    LRESULT handle_message(UINT message, WPARAM wparam, LPARAM lparam);
    bool filter_message(MSG& message);

    void create_controls();
    void layout();
    void update_controls();
    void place_focus();
    void redraw();
    void render();
    // Draws the picture when something changed since it was drawn.
    void ensure_picture();
    void ensure_buffer(int width, int height);
    void draw_scene(Clock::time_point now);
    void draw_title_bar(Clock::time_point now);
    void draw_sidebar(Clock::time_point now);
    void draw_footer(Clock::time_point now);
    void draw_welcome(Clock::time_point now);
    void draw_location(Clock::time_point now);
    void draw_preview(Clock::time_point now);
    void draw_installation(Clock::time_point now);
    void draw_finish(Clock::time_point now);
    void draw_header(WizardPage page, const PageHeader& header);
    void draw_secondary_button(Control which, std::wstring_view label, Clock::time_point now);
    void layout_pages();
    PageHeader layout_header(WizardPage page);
    void follow_newest_line();
    void scroll_status(float dx, float dy);
    // Sizing with the keyboard (the system menu's Size): the first arrow of
    // each axis picks the edge, the next ones move it; Enter keeps the size,
    // Escape goes back to the one before.
    void begin_keyboard_sizing();
    bool keyboard_sizing_key(WPARAM key);
    void end_keyboard_sizing(bool keep);
    bool press_scroll_bar(float x, float y);
    void drag_scroll_bar(float x, float y);
    void hover_scroll_bar(float x, float y);
    // Shows a bar while it is held (pressed or under the pointer), else fades it out.
    void show_scroll_bar(std::size_t bar, Clock::time_point now);
    void set_edit_text(const std::string& text);
    void update_edit_font();
    void measure_edit_text_offset();
    void move_control(Control which);
    // The folder field's text as the EDIT paints it, with its selection in
    // the window's colours instead of the system's; into `into`, or the
    // control itself when that is null.
    void paint_field(HWND edit, HDC into);
    void draw_card(Rect card);
    void draw_check_row(Control which, Rect row, std::wstring_view label, bool checked, Clock::time_point now);
    void draw_focus_ring(Clock::time_point now);
    void on_command(int id, int code);
    void on_hover(HWND control, bool inside);
    void set_scale(float scale);
    Rect control_rect(Control which) const;
    // Starts each animation towards what the properties now say.
    void retarget(Clock::time_point now);
    bool moving(Clock::time_point now) const;
    // Calls `visit` with each of the window's animated values: the one list
    // of them, for what is asked of or done to all.
    template <typename Self, typename Visit>
    static void visit_animations(Self& self, Visit&& visit);

    Win32Toolkit& toolkit_;
    std::unique_ptr<Painter> painter_;
    HWND window_ = nullptr;
    std::shared_ptr<AccessibleSource> accessible_;
    std::array<HWND, CONTROLS.size()> controls_{};
    HWND hovered_ = nullptr;
    HWND tracking_ = nullptr;
    float scale_ = 1;
    FrameLayout frame_{};
    PageLayouts pages_{};
    float scroll_x_ = 0;
    float scroll_y_ = 0;
    float widest_line_ = 0;
    std::size_t measured_lines_ = 0;
    bool setting_text_ = false;
    bool pressed_in_field_ = false;
    HFONT edit_font_ = nullptr;
    int edit_text_offset_ = 0;
    HBRUSH edit_brush_ = nullptr;
    Animated<float> field_focus_;
    Animated<float> progress_fill_;
    // The scroll bars, vertical first: their opacity, which one is pressed
    // (and where in its handle) or under the pointer.
    std::array<Animated<float>, 2> bar_opacity_;
    std::optional<std::size_t> bar_pressed_;
    std::optional<std::size_t> bar_hovered_;
    float bar_grab_ = 0;
    bool tracking_leave_ = false;
    struct KeyboardSizing {
        RECT before{};
        int horizontal = 0;  // the edge that moves: -1 left, 1 right, 0 none yet
        int vertical = 0;    // -1 top, 1 bottom
    };
    std::optional<KeyboardSizing> sizing_;
    bool focus_from_keyboard_ = false;
    // The control that had the keyboard when another window became active.
    HWND refocus_ = nullptr;
    bool dragging_ = false;
    // The pointer's place in the window at the press, in physical pixels.
    PhysicalPosition grab_{};
    bool timer_running_ = false;
    bool picture_moving_ = false;
    bool picture_stale_ = true;

    // The picture the window and its controls show.
    HDC buffer_dc_ = nullptr;
    HBITMAP buffer_bitmap_ = nullptr;
    HGDIOBJ buffer_old_ = nullptr;
    std::uint32_t* buffer_bits_ = nullptr;
    int buffer_width_ = 0;
    int buffer_height_ = 0;

    // What animates: the pages' opacity, and per control its hover and state colours.
    std::array<Animated<float>, WIZARD_PAGES.size()> page_opacity_;
    std::array<Animated<Colour>, WIZARD_PAGES.size()> step_fill_;
    std::array<Animated<Colour>, WIZARD_PAGES.size()> step_border_;
    std::array<Animated<Colour>, WIZARD_PAGES.size()> step_name_;
    std::array<Animated<Colour>, CONTROLS.size()> control_fill_;
    std::array<Animated<Colour>, CONTROLS.size()> control_border_;
    std::array<Animated<float>, CONTROLS.size()> icon_opacity_;

    WizardPage current_page_ = WizardPage::Welcome;
    std::string install_path_;
    bool create_desktop_shortcut_ = true;
    bool add_to_start_menu_ = true;
    bool desktop_shortcut_unavailable_ = false;
    bool launch_after_install_ = true;
    std::string available_space_;
    std::string required_space_;
    std::string total_size_;
    std::vector<ComponentRow> component_rows_;
    std::shared_ptr<LineList> log_lines_;
    int log_line_count_ = 0;
    float install_progress_ = 0.0f;
    bool install_finished_ = false;
    bool install_succeeded_ = false;
    std::string install_error_;

    std::function<void()> back_clicked_;
    std::function<void()> next_clicked_;
    std::function<void()> browse_clicked_;
    std::function<void()> reset_path_clicked_;
    std::function<void(const std::string&)> install_path_edited_;
    std::function<void()> minimize_clicked_;
    std::function<void()> maximize_clicked_;
    std::function<void()> close_clicked_;
    std::function<void(float, float)> move_window_;
};

}  // namespace fenwix::ui::win32
