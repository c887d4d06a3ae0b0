#include "ui/win32/win32_installer_window.h"

#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "installer/wizard_pages.h"
#include "platform/os_error.h"
#include "platform/panic.h"
#include "platform/win32/wide_text.h"
#include "ui/win32/win32_toolkit.h"
#include "ui/win32/window_resources.h"

namespace fenwix::ui::win32 {
namespace {

constexpr wchar_t WINDOW_CLASS[] = L"FenwixInstallerWindow";
constexpr UINT_PTR ANIMATION_TIMER = 1;
// About one frame at 60 Hz.
constexpr UINT ANIMATION_INTERVAL_MS = 15;

const DesignTokens& T = DESIGN_TOKENS;

Colour colour(Rgba c) { return Colour::from(c); }

Rect rect(const RectF& r) {
    return Rect{static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.width),
                static_cast<float>(r.height)};
}

std::size_t slot(Control which) { return static_cast<std::size_t>(static_cast<int>(which) - 101); }

std::wstring wide(std::string_view text) { return platform::win32::to_wide(text); }

TextStyle style(TypeStyle type, Rgba c, Align align = Align::Left) {
    return TextStyle{static_cast<float>(type.size), type.weight == 0 ? 400 : type.weight, colour(c), align};
}

bool is_check_box(Control which) {
    return which == Control::DesktopShortcut || which == Control::StartMenu || which == Control::Launch;
}
bool is_push_button(Control which) { return !is_check_box(which) && which != Control::Folder; }

// The page a control belongs to; the frame's own controls belong to none.
std::optional<WizardPage> page_of(Control which) {
    switch (which) {
    case Control::DesktopShortcut:
    case Control::StartMenu:
        return WizardPage::Welcome;
    case Control::Folder:
    case Control::Browse:
    case Control::Reset:
        return WizardPage::Location;
    case Control::Launch:
        return WizardPage::Finish;
    default:
        return std::nullopt;
    }
}

WNDPROC button_proc = nullptr;
WNDPROC edit_proc = nullptr;

}  // namespace

void Win32LineList::append(std::string line) {
    lines_.push_back(std::move(line));
    if (changed) {
        changed();
    }
}

template <typename Self, typename Visit>
void Win32InstallerWindow::visit_animations(Self& self, Visit&& visit) {
    const auto each = [&visit](auto&... values) {
        const auto all = [&visit](auto& row) {
            for (auto& value : row) {
                visit(value);
            }
        };
        (all(values), ...);
    };
    each(self.page_opacity_, self.step_fill_, self.step_border_, self.step_name_, self.control_fill_,
         self.control_border_, self.icon_opacity_, self.bar_opacity_);
    visit(self.field_focus_);
    visit(self.progress_fill_);
}

std::expected<std::shared_ptr<Win32InstallerWindow>, std::string> Win32InstallerWindow::create(Win32Toolkit& toolkit) {
    auto painter = Painter::create(toolkit.take_painter_preparation());
    if (!painter) {
        return std::unexpected(painter.error());
    }
    std::shared_ptr<Win32InstallerWindow> self(new Win32InstallerWindow(toolkit, std::move(*painter)));

    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof(window_class);
    window_class.lpfnWndProc = &window_proc;
    window_class.hInstance = instance;
    window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    window_class.lpszClassName = WINDOW_CLASS;
    window_class.hIcon = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(FENWIX_PROGRAM_ICON), IMAGE_ICON,
                                                       0, 0, LR_DEFAULTSIZE | LR_SHARED));
    RegisterClassExW(&window_class);  // a second window finds the class registered

    // No frame of the system's, but its minimizing, maximizing and system
    // menu (Alt+Space, with Move and Size for the keyboard); the edges resize
    // through hit-testing. Not WS_THICKFRAME: Wine's X11 driver then takes a
    // resizing frame's width off every side of the window it shows.
    const std::wstring title = wide(WINDOW_TITLE);
    const HWND window =
        CreateWindowExW(WS_EX_CONTROLPARENT | WS_EX_APPWINDOW, WINDOW_CLASS, title.c_str(),
                        WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_CLIPCHILDREN,
                        CW_USEDEFAULT, CW_USEDEFAULT, WINDOW_WIDTH, WINDOW_HEIGHT, nullptr, nullptr, instance,
                        self.get());
    if (window == nullptr) {
        return std::unexpected("CreateWindowEx failed: " + platform::last_os_error().text());
    }
    // The tree a screen reader reads. A reader's objects may outlive the
    // window: its destructor detaches them.
    self->accessible_ =
        std::make_shared<AccessibleSource>(window, [raw = self.get()] { return raw->accessible_tree(); });
    self->scale_ = static_cast<float>(GetDpiForWindow(window)) / 96.0f;
    self->painter_->set_scale(self->scale_);
    self->create_controls();
    self->set_logical_size(static_cast<float>(WINDOW_WIDTH), static_cast<float>(WINDOW_HEIGHT));
    self->layout();
    self->update_controls();
    self->retarget(Clock::now());
    // The window opens in its settled state, as the host's window does: no
    // fill, border or icon fades in from nothing at start-up.
    visit_animations(*self, [](auto& value) { value.jump(value.target()); });
    std::weak_ptr<Win32InstallerWindow> weak = self;
    toolkit.set_message_filter([weak](MSG& message) {
        auto strong = weak.lock();
        return strong && strong->filter_message(message);
    });
    return self;
}

Win32InstallerWindow::Win32InstallerWindow(Win32Toolkit& toolkit, std::unique_ptr<Painter> painter)
    : toolkit_(toolkit), painter_(std::move(painter)) {
    auto lines = std::make_shared<Win32LineList>();
    log_lines_ = lines;
    page_opacity_[0] = Animated<float>(1.0f);
}

Win32InstallerWindow::~Win32InstallerWindow() {
    toolkit_.set_message_filter(nullptr);
    if (auto* lines = dynamic_cast<Win32LineList*>(log_lines_.get())) {
        lines->changed = nullptr;
    }
    if (accessible_) {
        accessible_->detach();
    }
    if (window_ != nullptr) {
        SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        DestroyWindow(window_);
    }
    if (buffer_dc_ != nullptr) {
        SelectObject(buffer_dc_, buffer_old_);
        DeleteObject(buffer_bitmap_);
        DeleteDC(buffer_dc_);
    }
    if (edit_font_ != nullptr) {
        DeleteObject(edit_font_);
    }
    if (edit_brush_ != nullptr) {
        DeleteObject(edit_brush_);
    }
}

HWND Win32InstallerWindow::control(Control which) const { return controls_[slot(which)]; }

void Win32InstallerWindow::create_controls() {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    for (Control which : CONTROLS) {
        // Owner-drawn buttons: each shows its part of the window's picture,
        // which the window draws with the control's state. The folder's text
        // is a plain EDIT control inside the field the window draws.
        const bool edit = which == Control::Folder;
        const HWND control = CreateWindowExW(
            0, edit ? L"EDIT" : L"BUTTON", L"",
            WS_CHILD | WS_TABSTOP | (edit ? static_cast<DWORD>(ES_LEFT | ES_AUTOHSCROLL) : static_cast<DWORD>(BS_OWNERDRAW)),
            0, 0, 0, 0, window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(which)), instance, nullptr);
        if (control == nullptr) {
            panic("could not create the window's controls: " + platform::last_os_error().text());
        }
        const auto previous =
            reinterpret_cast<WNDPROC>(SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&control_proc)));
        (edit ? edit_proc : button_proc) = previous;
        controls_[slot(which)] = control;
    }
    SendMessageW(control(Control::Folder), EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
    SetWindowTextW(control(Control::DesktopShortcut), wide(wizard_text::DESKTOP_SHORTCUT).c_str());
    SetWindowTextW(control(Control::StartMenu), wide(wizard_text::START_MENU).c_str());
    SetWindowTextW(control(Control::Browse), wide(wizard_text::BROWSE).c_str());
    SetWindowTextW(control(Control::Reset), wide(wizard_text::RESET_TO_DEFAULT).c_str());
    SetWindowTextW(control(Control::Launch), wide(wizard_text::LAUNCH).c_str());
    SetWindowTextW(control(Control::Minimize), wide(wizard_text::MINIMIZE).c_str());
    SetWindowTextW(control(Control::Close), wide(wizard_text::CLOSE).c_str());
}

// ---------------------------------------------------------------- properties

void Win32InstallerWindow::set_current_page(WizardPage page) {
    if (page == current_page_) {
        return;
    }
    current_page_ = page;
    update_controls();
    retarget(Clock::now());
    place_focus();
    redraw();
    NotifyWinEvent(EVENT_OBJECT_REORDER, window_, OBJID_CLIENT, CHILDID_SELF);
}

void Win32InstallerWindow::set_install_path(std::string path) {
    install_path_ = std::move(path);
    set_edit_text(install_path_);
    redraw();
}

// The field's text from the controller: no edit of the user's.
void Win32InstallerWindow::set_edit_text(const std::string& text) {
    const HWND edit = control(Control::Folder);
    if (edit == nullptr) {
        return;
    }
    const int length = GetWindowTextLengthW(edit);
    std::wstring shown(static_cast<std::size_t>(length) + 1, L'\0');
    GetWindowTextW(edit, shown.data(), length + 1);
    shown.resize(static_cast<std::size_t>(length));
    const std::wstring wanted = wide(text);
    if (shown != wanted) {
        setting_text_ = true;
        SetWindowTextW(edit, wanted.c_str());
        // The caret after the text, where typing goes on.
        const auto end = static_cast<WPARAM>(wanted.size());
        SendMessageW(edit, EM_SETSEL, end, static_cast<LPARAM>(end));
        setting_text_ = false;
        measure_edit_text_offset();
    }
}

void Win32InstallerWindow::set_create_desktop_shortcut(bool value) {
    create_desktop_shortcut_ = value;
    update_controls();
    retarget(Clock::now());
    redraw();
    NotifyWinEvent(EVENT_OBJECT_STATECHANGE, control(Control::DesktopShortcut), OBJID_CLIENT, CHILDID_SELF);
}

void Win32InstallerWindow::set_add_to_start_menu(bool value) {
    add_to_start_menu_ = value;
    update_controls();
    retarget(Clock::now());
    redraw();
    NotifyWinEvent(EVENT_OBJECT_STATECHANGE, control(Control::StartMenu), OBJID_CLIENT, CHILDID_SELF);
}

void Win32InstallerWindow::set_desktop_shortcut_unavailable(bool value) {
    desktop_shortcut_unavailable_ = value;
    update_controls();
    redraw();
}

void Win32InstallerWindow::set_launch_after_install(bool value) {
    launch_after_install_ = value;
    layout();
    retarget(Clock::now());
    redraw();
    NotifyWinEvent(EVENT_OBJECT_STATECHANGE, control(Control::Launch), OBJID_CLIENT, CHILDID_SELF);
}

void Win32InstallerWindow::set_available_space(std::string text) {
    available_space_ = std::move(text);
    redraw();
}

void Win32InstallerWindow::set_required_space(std::string text) {
    required_space_ = std::move(text);
    redraw();
}

void Win32InstallerWindow::set_total_size(std::string text) {
    total_size_ = std::move(text);
    redraw();
}

void Win32InstallerWindow::set_component_rows(std::vector<ComponentRow> rows) {
    component_rows_ = std::move(rows);
    layout();
    redraw();
}

void Win32InstallerWindow::set_log_lines(std::shared_ptr<LineList> lines) {
    auto* ours = dynamic_cast<Win32LineList*>(lines.get());
    if (ours == nullptr) {
        panic("log-lines only takes lists made by this window");
    }
    if (auto* before = dynamic_cast<Win32LineList*>(log_lines_.get())) {
        before->changed = nullptr;
    }
    ours->changed = [this] {
        scroll_status(0, 0);
        redraw();
    };
    log_lines_ = std::move(lines);
    measured_lines_ = 0;
    widest_line_ = 0;
    scroll_x_ = 0;
    scroll_y_ = 0;
    scroll_status(0, 0);
    redraw();
}

void Win32InstallerWindow::set_log_line_count(int count) {
    log_line_count_ = count;
    follow_newest_line();
    redraw();
}

void Win32InstallerWindow::set_install_progress(float value) {
    install_progress_ = value;
    progress_fill_.set(static_cast<float>(progress_fraction(value)), Clock::now(), T.motion.progress_ms);
    redraw();
}

void Win32InstallerWindow::set_install_finished(bool value) {
    install_finished_ = value;
    update_controls();
    retarget(Clock::now());
    if (value && GetFocus() == window_) {
        place_focus();
    }
    redraw();
}

void Win32InstallerWindow::set_install_succeeded(bool value) {
    install_succeeded_ = value;
    layout();
    update_controls();
    retarget(Clock::now());
    redraw();
}

void Win32InstallerWindow::set_install_error(std::string text) {
    install_error_ = std::move(text);
    layout();
    redraw();
}

std::shared_ptr<LineList> Win32InstallerWindow::make_line_list() { return std::make_shared<Win32LineList>(); }

// ------------------------------------------------------------ the host window

void Win32InstallerWindow::set_logical_size(float width, float height) {
    SetWindowPos(window_, nullptr, 0, 0, static_cast<int>(std::lround(width * scale_)),
                 static_cast<int>(std::lround(height * scale_)), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

PhysicalPosition Win32InstallerWindow::physical_position() const {
    RECT r{};
    if (GetWindowRect(window_, &r) == 0) {
        return {};
    }
    return PhysicalPosition{static_cast<std::int32_t>(r.left), static_cast<std::int32_t>(r.top)};
}

PhysicalSize Win32InstallerWindow::physical_size() const {
    RECT r{};
    if (GetWindowRect(window_, &r) == 0) {
        return {};
    }
    return PhysicalSize{static_cast<std::uint32_t>(r.right - r.left), static_cast<std::uint32_t>(r.bottom - r.top)};
}

void Win32InstallerWindow::set_physical_position(PhysicalPosition position) {
    // As the host's toolkit places its window: on the nearest whole logical
    // pixel, scaled back with a half rounded up, so that a window centred
    // with half a logical pixel to spare lands where the host's does.
    const auto placed = [this](std::int32_t v) {
        const double logical = static_cast<double>(std::lround(static_cast<double>(v) / scale_));
        return static_cast<int>(std::floor(logical * scale_ + 0.5));
    };
    SetWindowPos(window_, nullptr, placed(position.x), placed(position.y), 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32InstallerWindow::set_logical_position(LogicalPosition position) {
    SetWindowPos(window_, nullptr, static_cast<int>(std::lround(position.x * scale_)),
                 static_cast<int>(std::lround(position.y * scale_)), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool Win32InstallerWindow::is_maximized() const { return IsZoomed(window_) != 0; }

void Win32InstallerWindow::set_maximized(bool maximized) { ShowWindow(window_, maximized ? SW_MAXIMIZE : SW_RESTORE); }

void Win32InstallerWindow::set_minimized(bool minimized) { ShowWindow(window_, minimized ? SW_MINIMIZE : SW_RESTORE); }

std::expected<void, std::string> Win32InstallerWindow::show() {
    ShowWindow(window_, SW_SHOW);
    if (IsWindowVisible(window_) == 0) {
        return std::unexpected(std::string("the window system did not show the window"));
    }
    place_focus();
    UpdateWindow(window_);
    return {};
}

std::expected<void, std::string> Win32InstallerWindow::hide() {
    ShowWindow(window_, SW_HIDE);
    return {};
}

// ----------------------------------------------------------------- the state

void Win32InstallerWindow::update_controls() {
    const NavigationState nav = navigation_state(current_page_, install_finished_);
    SetWindowTextW(control(Control::Back), wide(nav.back_label).c_str());
    SetWindowTextW(control(Control::Next), wide(nav.next_label).c_str());
    EnableWindow(control(Control::Back), nav.back_enabled ? TRUE : FALSE);
    EnableWindow(control(Control::Next), nav.next_enabled ? TRUE : FALSE);
    SetWindowTextW(control(Control::Maximize),
                   wide(is_maximized() ? wizard_text::RESTORE : wizard_text::MAXIMIZE).c_str());

    EnableWindow(control(Control::DesktopShortcut), desktop_shortcut_unavailable_ ? FALSE : TRUE);
    // Only the open page's controls exist for the pointer, the keyboard
    // and a screen reader; the window draws the fading ones itself.
    const FinishState finish = finish_state(install_succeeded_, install_error_, launch_after_install_);
    for (Control which : CONTROLS) {
        const auto page = page_of(which);
        bool shown = !page || *page == current_page_;
        if (which == Control::Launch) {
            shown = shown && finish.launch_card_shown;
        }
        const HWND handle = control(which);
        if (!shown && handle != nullptr && GetFocus() == handle) {
            SetFocus(window_);
        }
        ShowWindow(handle, shown ? SW_SHOWNA : SW_HIDE);
    }
}

void Win32InstallerWindow::place_focus() {
    const HWND next = control(Control::Next);
    if (current_page_ == WizardPage::Location) {
        SetFocus(control(Control::Folder));
    } else if (IsWindowEnabled(next) != 0) {
        SetFocus(next);
    } else {
        SetFocus(window_);
    }
}

void Win32InstallerWindow::retarget(Clock::time_point now) {
    const Motion& m = T.motion;
    const Palette& p = T.palette;
    for (WizardPage page : WIZARD_PAGES) {
        const auto i = static_cast<std::size_t>(page);
        const bool active = page == current_page_;
        page_opacity_[i].set(active ? 1.0f : 0.0f, now, active ? m.fade_in_ms : m.fade_out_ms,
                             active ? m.fade_in_delay_ms : 0, &m.fade_curve);
        const StepState step = step_state(page, current_page_, install_finished_, install_succeeded_);
        step_fill_[i].set(colour(step.done      ? p.hairline
                                 : step.current ? p.faint
                                                : Rgba{0xff, 0xff, 0xff, 0}),
                          now, m.step_ms);
        step_border_[i].set(step.current ? colour(p.step_border) : Colour::from(Rgba{0xff, 0xff, 0xff, 0}), now,
                            m.step_ms);
        step_name_[i].set(colour(step.current ? p.text_primary : p.text_secondary), now, m.step_ms);
    }
    const Colour clear = Colour::from(Rgba{0xff, 0xff, 0xff, 0});
    for (Control which : CONTROLS) {
        const std::size_t i = slot(which);
        const HWND handle = controls_[i];
        const bool hovered = handle != nullptr && handle == hovered_;
        const bool enabled = handle != nullptr && IsWindowEnabled(handle) != 0;
        switch (which) {
        case Control::Minimize:
        case Control::Maximize:
        case Control::Close:
            control_fill_[i].set(hovered ? colour(p.hairline) : clear, now, m.hover_ms);
            icon_opacity_[i].set(hovered ? 1.0f : static_cast<float>(m.icon_rest_opacity), now, m.hover_ms);
            break;
        case Control::Back:
            control_fill_[i].set(!enabled ? colour(p.faint) : hovered ? colour(p.hover) : clear, now, m.button_ms);
            break;
        case Control::Next:
            control_fill_[i].set(!enabled  ? colour(p.faint)
                                 : hovered ? colour(p.hover_strong)
                                           : colour(p.hairline),
                                 now, m.button_ms);
            break;
        case Control::Browse:
        case Control::Reset:
            control_fill_[i].set(hovered ? colour(p.hover) : clear, now, m.button_ms);
            break;
        case Control::Folder:
            field_focus_.set(field_focused() ? 1.0f : 0.0f, now, m.focus_ms);
            break;
        case Control::DesktopShortcut:
        case Control::StartMenu:
        case Control::Launch: {
            const bool checked = which == Control::DesktopShortcut ? create_desktop_shortcut_
                                 : which == Control::StartMenu     ? add_to_start_menu_
                                                                   : launch_after_install_;
            control_fill_[i].set(checked ? colour(p.selected) : clear, now, m.check_ms);
            control_border_[i].set(colour(checked ? p.box_border_checked : p.box_border), now, m.check_ms);
            break;
        }
        }
    }
}

// The field shows its focus once the user is in it: by a click into it, or
// by the keyboard. Placed there by the page, it looks as it did.
bool Win32InstallerWindow::field_focused() const {
    const HWND edit = controls_[slot(Control::Folder)];
    return edit != nullptr && GetFocus() == edit && (pressed_in_field_ || focus_from_keyboard_);
}

bool Win32InstallerWindow::animating() const {
    // A picture waiting for its paint is not final either; a window that
    // shows nothing gets no paint.
    const bool waits_for_paint = picture_stale_ && IsWindowVisible(window_) != 0 && IsIconic(window_) == 0;
    return waits_for_paint || picture_moving_ || moving(Clock::now());
}

bool Win32InstallerWindow::moving(Clock::time_point now) const {
    bool any = false;
    visit_animations(*this, [&](const auto& value) { any = any || value.running(now); });
    return any;
}

// ------------------------------------------------------------------- layout

void Win32InstallerWindow::set_scale(float scale) {
    scale_ = scale;
    painter_->set_scale(scale);
    layout();
}

// How far in from the EDIT's left edge its first character starts, once the
// field has text to measure; the field goes out from its place in the layout
// by as much. The distance is the EDIT's own, wherever the field stands, so
// measuring again after a new text leaves the field where it is.
void Win32InstallerWindow::measure_edit_text_offset() {
    const HWND edit = control(Control::Folder);
    if (edit == nullptr || GetWindowTextLengthW(edit) == 0) {
        return;
    }
    const LRESULT at = SendMessageW(edit, EM_POSFROMCHAR, 0, 0);
    if (at == -1) {
        return;
    }
    const int x = static_cast<short>(LOWORD(at));
    if (x > 0 && x != edit_text_offset_) {
        edit_text_offset_ = x;
        move_control(Control::Folder);
    }
}

namespace {

// An 8-bit colour as GDI takes it.
COLORREF gdi_colour(Colour c) {
    const auto byte = [](float v) { return static_cast<BYTE>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
    return RGB(byte(c.r), byte(c.g), byte(c.b));
}

}  // namespace

// The EDIT keeps its caret, keys and what a screen reader reads of it; only
// its picture is changed. It draws the selection in the system's highlight
// colours, anti-aliased text as a mix of the two, so each pixel of that mix
// becomes the same mix of the window's selection colours (the host's field:
// the text in the primary colour on a faint white).
void Win32InstallerWindow::paint_field(HWND edit, HDC into) {
    PAINTSTRUCT paint{};
    const HDC target = into != nullptr ? into : BeginPaint(edit, &paint);
    RECT client{};
    GetClientRect(edit, &client);
    const int width = std::max<int>(client.right, 1);
    const int height = std::max<int>(client.bottom, 1);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    const HDC picture = CreateCompatibleDC(target);
    const HBITMAP bitmap = picture != nullptr ? CreateDIBSection(picture, &info, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
    if (bitmap == nullptr) {
        // No memory for the picture: the EDIT paints as it would.
        if (picture != nullptr) {
            DeleteDC(picture);
        }
        CallWindowProcW(edit_proc, edit, WM_PAINT, reinterpret_cast<WPARAM>(into), 0);
        if (into == nullptr) {
            EndPaint(edit, &paint);
        }
        return;
    }
    const HGDIOBJ old = SelectObject(picture, bitmap);
    CallWindowProcW(edit_proc, edit, WM_PAINT, reinterpret_cast<WPARAM>(picture), 0);
    GdiFlush();

    DWORD first = 0;
    DWORD last = 0;
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&first), reinterpret_cast<LPARAM>(&last));
    if (first != last) {
        const Palette& p = T.palette;
        const Colour field = colour(p.field).over(colour(p.card_top).over(colour(p.panel)));
        const COLORREF ours_back = gdi_colour(colour(p.text_selection).over(field));
        const COLORREF ours_text = gdi_colour(colour(p.text_primary));
        const COLORREF back = GetSysColor(COLOR_HIGHLIGHT);
        const COLORREF text = GetSysColor(COLOR_HIGHLIGHTTEXT);
        const int from[3] = {GetRValue(back), GetGValue(back), GetBValue(back)};
        const int to[3] = {GetRValue(text), GetGValue(text), GetBValue(text)};
        const int into_from[3] = {GetRValue(ours_back), GetGValue(ours_back), GetBValue(ours_back)};
        const int into_to[3] = {GetRValue(ours_text), GetGValue(ours_text), GetBValue(ours_text)};
        // The channel the two system colours differ most in gives each pixel's share of the text.
        int widest = 0;
        for (int c = 1; c < 3; ++c) {
            if (std::abs(to[c] - from[c]) > std::abs(to[widest] - from[widest])) {
                widest = c;
            }
        }
        const int spread = to[widest] - from[widest];
        // Only the selected characters' columns: the EDIT's last position is past its text.
        const LRESULT left_at = SendMessageW(edit, EM_POSFROMCHAR, first, 0);
        const LRESULT right_at = SendMessageW(edit, EM_POSFROMCHAR, last, 0);
        const int left = left_at == -1 ? 0 : std::max(0, static_cast<int>(static_cast<short>(LOWORD(left_at))));
        const int right = right_at == -1 ? width : std::min(width, static_cast<int>(static_cast<short>(LOWORD(right_at))));
        auto* pixels = static_cast<std::uint32_t*>(bits);
        for (int y = 0; spread != 0 && y < height; ++y) {
            for (int x = left; x < right; ++x) {
                std::uint32_t& px = pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
                const int got[3] = {static_cast<int>((px >> 16) & 0xff), static_cast<int>((px >> 8) & 0xff),
                                    static_cast<int>(px & 0xff)};
                const double share = std::clamp((got[widest] - from[widest]) / static_cast<double>(spread), 0.0, 1.0);
                bool on_mix = true;
                int made[3] = {};
                for (int c = 0; c < 3; ++c) {
                    on_mix = on_mix && std::abs(got[c] - (from[c] + (to[c] - from[c]) * share)) <= 3;
                    made[c] = static_cast<int>(std::lround(into_from[c] + (into_to[c] - into_from[c]) * share));
                }
                if (on_mix) {
                    px = static_cast<std::uint32_t>(made[0] << 16 | made[1] << 8 | made[2]);
                }
            }
        }
    }
    BitBlt(target, 0, 0, width, height, picture, 0, 0, SRCCOPY);
    SelectObject(picture, old);
    DeleteObject(bitmap);
    DeleteDC(picture);
    if (into == nullptr) {
        EndPaint(edit, &paint);
    }
}

// The field's text in the window's face at the body size, for this scale.
void Win32InstallerWindow::update_edit_font() {
    const HWND edit = control(Control::Folder);
    if (edit == nullptr) {
        return;
    }
    const int height = -static_cast<int>(std::lround(static_cast<float>(T.type.body.size) * scale_));
    LOGFONTW font{};
    font.lfHeight = height;
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfQuality = ANTIALIASED_QUALITY;
    const std::wstring& family = painter_->family();
    family.copy(font.lfFaceName, std::min<std::size_t>(family.size(), LF_FACESIZE - 1));
    const HFONT made = CreateFontIndirectW(&font);
    if (made == nullptr) {
        return;
    }
    SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(made), FALSE);
    // A new font brings the EDIT's default margins back.
    SendMessageW(edit, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
    edit_text_offset_ = 0;
    if (edit_font_ != nullptr) {
        DeleteObject(edit_font_);
    }
    edit_font_ = made;
}

Rect Win32InstallerWindow::control_rect(Control which) const {
    switch (which) {
    case Control::Minimize:
        return rect(frame_.minimize_button);
    case Control::Maximize:
        return rect(frame_.maximize_button);
    case Control::Close:
        return rect(frame_.close_button);
    case Control::Back:
        return rect(frame_.back_button);
    case Control::Next:
        return rect(frame_.next_button);
    case Control::DesktopShortcut:
        return pages_.welcome.rows[0];
    case Control::StartMenu:
        return pages_.welcome.rows[1];
    case Control::Browse:
        return pages_.location.browse;
    case Control::Reset:
        return pages_.location.reset;
    case Control::Launch:
        return pages_.finish.launch_row;
    case Control::Folder: {
        // One line of text, inset from the field's ends and centred in it.
        const Rect field = pages_.location.field;
        const float inset = static_cast<float>(T.sizes.field_padding);
        const float line = painter_->line_height(style(T.type.body, T.palette.text_primary));
        return Rect{field.x + inset, field.y + (field.height - line) / 2, field.width - 2 * inset, line};
    }
    }
    return {};
}

void Win32InstallerWindow::layout() {
    RECT client{};
    GetClientRect(window_, &client);
    // The window's size in whole logical pixels, as the host's toolkit gives
    // a window's size: 1063 pixels at 125 % are 850, not 850.4, and what is
    // laid out from the right or the bottom edge lies where it does there.
    const double width = std::round(client.right / static_cast<double>(scale_));
    const double height = std::round(client.bottom / static_cast<double>(scale_));
    frame_ = frame_layout(width, height);

    layout_pages();
    update_edit_font();

    for (Control which : CONTROLS) {
        move_control(which);
    }
    measure_edit_text_offset();
    // A taller list may show rows past the last line: back into its range.
    scroll_status(0, 0);
}

// A control on the physical pixels its rectangle covers.
void Win32InstallerWindow::move_control(Control which) {
    const Rect r = control_rect(which);
    const auto px = [this](float v) { return static_cast<int>(std::lround(v * scale_)); };
    int left = px(r.x);
    if (which == Control::Folder) {
        // The EDIT puts its first character a few pixels in from its own
        // left edge, even with no margins: the text itself starts at the padding.
        left -= edit_text_offset_;
    }
    MoveWindow(control(which), left, px(r.y), px(r.right()) - left, px(r.bottom()) - px(r.y), FALSE);
}

// ------------------------------------------------------- keyboard sizing

void Win32InstallerWindow::begin_keyboard_sizing() {
    if (is_maximized() || IsIconic(window_) != 0 || sizing_) {
        return;
    }
    KeyboardSizing sizing;
    GetWindowRect(window_, &sizing.before);
    sizing_ = sizing;
    SetCapture(window_);
    SetCursor(LoadCursorW(nullptr, IDC_SIZEALL));
}

bool Win32InstallerWindow::keyboard_sizing_key(WPARAM key) {
    // Eight pixels a key, as Windows' own keyboard sizing moves an edge.
    constexpr int STEP = 8;
    KeyboardSizing& sizing = *sizing_;
    int dx = 0;
    int dy = 0;
    switch (key) {
    case VK_LEFT:
    case VK_RIGHT: {
        const int way = key == VK_LEFT ? -1 : 1;
        if (sizing.horizontal == 0) {
            sizing.horizontal = way;
        } else {
            dx = way * STEP;
        }
        break;
    }
    case VK_UP:
    case VK_DOWN: {
        const int way = key == VK_UP ? -1 : 1;
        if (sizing.vertical == 0) {
            sizing.vertical = way;
        } else {
            dy = way * STEP;
        }
        break;
    }
    case VK_RETURN:
        end_keyboard_sizing(true);
        return true;
    case VK_ESCAPE:
        end_keyboard_sizing(false);
        return true;
    default:
        return true;
    }
    if (dx == 0 && dy == 0) {
        return true;
    }
    RECT r{};
    GetWindowRect(window_, &r);
    MINMAXINFO limits{};
    SendMessageW(window_, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    // The moving edge stops where the window would get smaller than its minimum.
    if (sizing.horizontal < 0) {
        r.left = std::min(r.left + dx, r.right - limits.ptMinTrackSize.x);
    } else if (sizing.horizontal > 0) {
        r.right = std::max(r.right + dx, r.left + limits.ptMinTrackSize.x);
    }
    if (sizing.vertical < 0) {
        r.top = std::min(r.top + dy, r.bottom - limits.ptMinTrackSize.y);
    } else if (sizing.vertical > 0) {
        r.bottom = std::max(r.bottom + dy, r.top + limits.ptMinTrackSize.y);
    }
    SetWindowPos(window_, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
    return true;
}

void Win32InstallerWindow::end_keyboard_sizing(bool keep) {
    const auto sizing = std::exchange(sizing_, std::nullopt);
    if (!sizing) {
        return;
    }
    if (!keep) {
        const RECT& r = sizing->before;
        SetWindowPos(window_, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (GetCapture() == window_) {
        ReleaseCapture();
    }
}

// ------------------------------------------------------------------ drawing

void Win32InstallerWindow::ensure_buffer(int width, int height) {
    if (buffer_dc_ != nullptr && width == buffer_width_ && height == buffer_height_) {
        return;
    }
    if (buffer_dc_ != nullptr) {
        SelectObject(buffer_dc_, buffer_old_);
        DeleteObject(buffer_bitmap_);
        DeleteDC(buffer_dc_);
        buffer_dc_ = nullptr;
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = std::max(width, 1);
    info.bmiHeader.biHeight = -std::max(height, 1);  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    buffer_dc_ = CreateCompatibleDC(nullptr);
    buffer_bitmap_ = buffer_dc_ != nullptr ? CreateDIBSection(buffer_dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0)
                                           : nullptr;
    if (buffer_bitmap_ == nullptr) {
        // Out of memory for the picture: nothing is drawn this time, and the
        // next paint tries again instead of keeping an empty buffer.
        if (buffer_dc_ != nullptr) {
            DeleteDC(buffer_dc_);
            buffer_dc_ = nullptr;
        }
        buffer_bits_ = nullptr;
        return;
    }
    buffer_old_ = SelectObject(buffer_dc_, buffer_bitmap_);
    buffer_bits_ = static_cast<std::uint32_t*>(bits);
    buffer_width_ = width;
    buffer_height_ = height;
}

void Win32InstallerWindow::render() {
    RECT client{};
    GetClientRect(window_, &client);
    ensure_buffer(client.right, client.bottom);
    if (buffer_bits_ == nullptr || !painter_->begin(buffer_dc_, buffer_width_, buffer_height_, scale_)) {
        return;
    }
    const auto now = Clock::now();
    draw_scene(now);
    painter_->end();
    GdiFlush();
    // The picture is final once it was drawn after every animation ended.
    const bool running = moving(now);
    picture_moving_ = running;
    if (running && !timer_running_) {
        timer_running_ = SetTimer(window_, ANIMATION_TIMER, ANIMATION_INTERVAL_MS, nullptr) != 0;
    } else if (!running && timer_running_) {
        KillTimer(window_, ANIMATION_TIMER);
        timer_running_ = false;
    }
}

// The picture is drawn once, when the window or a control next paints: a
// batch of posts from a running installation changes a dozen properties at a
// time, and drawing each change at once (some 50 ms apiece under Wine's
// software Direct2D, as it was drawn then) kept the window from painting for
// seconds.
void Win32InstallerWindow::redraw() {
    if (window_ == nullptr) {
        return;
    }
    // Whatever changed the picture may have changed what a screen reader reads.
    if (accessible_) {
        accessible_->changed();
    }
    picture_stale_ = true;
    RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
}

void Win32InstallerWindow::ensure_picture() {
    RECT client{};
    GetClientRect(window_, &client);
    if (picture_stale_ || buffer_width_ != client.right || buffer_height_ != client.bottom) {
        picture_stale_ = false;
        render();
    }
}

std::optional<std::uint32_t> Win32InstallerWindow::pixel(int x, int y) {
    ensure_picture();
    if (buffer_bits_ == nullptr || x < 0 || y < 0 || x >= buffer_width_ || y >= buffer_height_) {
        return std::nullopt;
    }
    return buffer_bits_[static_cast<std::size_t>(y) * static_cast<std::size_t>(buffer_width_) +
                        static_cast<std::size_t>(x)] |
           0xff000000u;
}

void Win32InstallerWindow::draw_scene(Clock::time_point now) {
    const Palette& p = T.palette;
    const float width = static_cast<float>(frame_.title_bar.width);
    const float height = static_cast<float>(frame_.sidebar.bottom());
    painter_->fill(Rect{0, 0, width, height}, colour(p.panel));

    draw_sidebar(now);

    // The pages fade in and out over each other inside the page area.
    painter_->push_clip(rect(frame_.page_area));
    for (WizardPage page : WIZARD_PAGES) {
        const float opacity = page_opacity_[static_cast<std::size_t>(page)].value(now);
        if (opacity <= 0.01f) {
            continue;
        }
        painter_->push_opacity(opacity, colour(T.palette.panel));
        switch (page) {
        case WizardPage::Welcome:
            draw_welcome(now);
            break;
        case WizardPage::Location:
            draw_location(now);
            break;
        case WizardPage::Preview:
            draw_preview(now);
            break;
        case WizardPage::Installation:
            draw_installation(now);
            break;
        case WizardPage::Finish:
            draw_finish(now);
            break;
        }
        painter_->pop_opacity();
    }
    painter_->pop_clip();

    draw_footer(now);

    // The title bar's shadow on the body: every row below the bar gets the
    // Gaussian-blurred coverage of the bar moved down by the offset (a blur
    // radius is twice the deviation).
    const Sizes& s = T.sizes;
    const double deviation = s.title_shadow_blur / 2.0;
    const double offset = s.title_shadow_offset;
    const double bar = s.title_bar_height;
    const auto cdf = [](double z) { return 0.5 * std::erfc(-z / std::sqrt(2.0)); };
    const int rows = static_cast<int>(std::ceil(offset + 3 * deviation));
    const Colour shadow = colour(p.title_shadow);
    for (int row = 0; row < rows; ++row) {
        const double depth = row + 0.5;
        const double coverage = cdf((offset - depth) / deviation) - cdf((offset - bar - depth) / deviation);
        painter_->fill(Rect{0, static_cast<float>(bar) + static_cast<float>(row), width, 1},
                       shadow.with_opacity(static_cast<float>(coverage)));
    }

    draw_title_bar(now);
    painter_->border(Rect{0, 0, width, height}, colour(p.hairline));
    draw_focus_ring(now);
}

void Win32InstallerWindow::draw_title_bar(Clock::time_point now) {
    const Palette& p = T.palette;
    painter_->fill(rect(frame_.title_bar), colour(p.title_bar));
    painter_->text(wide(WINDOW_TITLE), rect(frame_.title_text_area), style(T.type.window_title, p.text_secondary));
    const struct {
        Control control;
        const RectF& icon;
        Picture picture;
    } buttons[] = {{Control::Minimize, frame_.minimize_icon, Picture::Minimize},
                   {Control::Maximize, frame_.maximize_icon, is_maximized() ? Picture::Restore : Picture::Maximize},
                   {Control::Close, frame_.close_icon, Picture::Close}};
    for (const auto& button : buttons) {
        const std::size_t i = slot(button.control);
        painter_->fill(control_rect(button.control), control_fill_[i].value(now), static_cast<float>(T.radii.button));
        painter_->picture(button.picture, rect(button.icon), icon_opacity_[i].value(now));
    }
}

void Win32InstallerWindow::draw_sidebar(Clock::time_point now) {
    const Palette& p = T.palette;
    painter_->fill(rect(frame_.sidebar), colour(p.sidebar));
    const Colour under = colour(p.sidebar).over(colour(p.panel));
    painter_->edge_fill(rect(frame_.sidebar_edge), colour(p.edge_start).over(under), colour(p.edge_end).over(under));
    painter_->picture(Picture::Logo, rect(frame_.logo), 1.0f);
    const Sizes& s = T.sizes;
    const float radius = static_cast<float>(T.radii.step);
    const auto& mark = T.marks.step;
    for (WizardPage page : WIZARD_PAGES) {
        const auto i = static_cast<std::size_t>(page);
        const Rect row = rect(frame_.step_rows[i]);
        // The fill lies inside the border, as the host's window draws a
        // bordered rectangle; with no border to see it has none and fills it all.
        const Colour border = step_border_[i].value(now);
        if (border.a > 0) {
            painter_->fill(row.inset(1), step_fill_[i].value(now), radius - 1);
        } else {
            painter_->fill(row, step_fill_[i].value(now), radius);
        }
        painter_->border(row, border, radius);
        TextStyle name = style(T.type.step_name, p.text_secondary);
        name.colour = step_name_[i].value(now);
        const float left = static_cast<float>(s.step_padding_left);
        painter_->text(wide(page_text(page, install_succeeded_).step_name),
                       Rect{row.x + left, row.y, row.width - left, row.height}, name);
        if (step_state(page, current_page_, install_finished_, install_succeeded_).done) {
            const float x = row.right() - static_cast<float>(s.step_padding_right) - static_cast<float>(mark.width);
            const float y = row.y + (row.height - static_cast<float>(mark.height)) / 2;
            std::array<Point, 3> points;
            for (std::size_t k = 0; k < points.size(); ++k) {
                points[k] = Point{x + static_cast<float>(mark.points[k].x), y + static_cast<float>(mark.points[k].y)};
            }
            painter_->polyline(points, static_cast<float>(mark.stroke), colour(p.text_primary));
        }
    }
}

void Win32InstallerWindow::draw_footer(Clock::time_point now) {
    const Palette& p = T.palette;
    painter_->fill(rect(frame_.footer_separator), colour(p.hairline));
    const float radius = static_cast<float>(T.radii.button);
    for (Control which : {Control::Back, Control::Next}) {
        const Rect r = control_rect(which);
        const std::size_t i = slot(which);
        const HWND handle = control(which);
        const bool enabled = IsWindowEnabled(handle) != 0;
        if (enabled) {
            const Colour fill = control_fill_[i].value(now);
            painter_->fill(r, fill, radius);
            const Colour under = fill.over(colour(p.panel));
            painter_->edge_border(r, colour(p.edge_start).over(under), colour(p.edge_end).over(under), radius);
        } else {
            painter_->fill(r.inset(1), control_fill_[i].value(now), radius - 1);
            painter_->border(r, colour(p.selected), radius);
        }
        wchar_t label[32] = {};
        GetWindowTextW(handle, label, 32);
        const Rgba ink = !enabled ? p.text_disabled : which == Control::Next ? p.text_primary : p.text_secondary;
        painter_->text(label, r, style(T.type.button, ink, Align::Centre));
    }
}

void Win32InstallerWindow::draw_welcome(Clock::time_point now) {
    const Palette& p = T.palette;
    const WelcomeLayout& welcome = pages_.welcome;
    draw_header(WizardPage::Welcome, welcome.header);
    draw_card(welcome.card);

    if (desktop_shortcut_unavailable_) {
        painter_->push_opacity(static_cast<float>(T.motion.disabled_row_opacity),
                               colour(p.card_top).over(colour(p.panel)));
    }
    draw_check_row(Control::DesktopShortcut, welcome.rows[0], wide(wizard_text::DESKTOP_SHORTCUT),
                   create_desktop_shortcut_, now);
    if (desktop_shortcut_unavailable_) {
        painter_->pop_opacity();
    }
    draw_check_row(Control::StartMenu, welcome.rows[1], wide(wizard_text::START_MENU), add_to_start_menu_, now);
}

// Cards lie on the window's panel.
void Win32InstallerWindow::draw_card(Rect card) {
    const Palette& p = T.palette;
    const float radius = static_cast<float>(T.radii.card);
    const Colour top = colour(p.card_top).over(colour(p.panel));
    const Colour bottom = colour(p.card_bottom).over(colour(p.panel));
    painter_->fill_vertical_gradient(card, top, bottom, radius);
    painter_->edge_border(card, colour(p.edge_start).over(top), colour(p.edge_end).over(bottom), radius);
}

void Win32InstallerWindow::draw_check_row(Control which, Rect row, std::wstring_view label, bool checked,
                                          Clock::time_point now) {
    const Sizes& s = T.sizes;
    const std::size_t i = slot(which);
    const float side = static_cast<float>(s.check_box);
    const Rect box{row.x, row.y + (row.height - side) / 2, side, side};
    const float radius = static_cast<float>(T.radii.box);
    painter_->fill(box.inset(1), control_fill_[i].value(now), radius - 1);
    painter_->border(box, control_border_[i].value(now), radius);
    if (checked) {
        const auto& mark = T.marks.box;
        const float x = box.x + (side - static_cast<float>(mark.width)) / 2;
        const float y = box.y + (side - static_cast<float>(mark.height)) / 2;
        std::array<Point, 3> points;
        for (std::size_t k = 0; k < points.size(); ++k) {
            points[k] = Point{x + static_cast<float>(mark.points[k].x), y + static_cast<float>(mark.points[k].y)};
        }
        painter_->polyline(points, static_cast<float>(mark.stroke), colour(T.palette.text_primary));
    }
    const float text_x = box.right() + static_cast<float>(s.check_label_gap);
    painter_->text(label, Rect{text_x, row.y, row.right() - text_x, row.height},
                   style(T.type.body, T.palette.text_secondary));
}

// The ring around the focused control, only while the keyboard is in use:
// after a click the window looks as if focus did not exist.
void Win32InstallerWindow::draw_focus_ring(Clock::time_point) {
    if (!focus_from_keyboard_) {
        return;
    }
    const HWND focused = GetFocus();
    for (Control which : CONTROLS) {
        if (control(which) != focused || IsWindowVisible(focused) == 0 || which == Control::Folder) {
            continue;
        }
        Rect r = control_rect(which);
        float radius = static_cast<float>(T.radii.button);
        if (!is_push_button(which)) {
            // Around the box and its label, clear of both.
            const float outset = static_cast<float>(T.sizes.focus_outset);
            const std::wstring label = wide(which == Control::DesktopShortcut ? wizard_text::DESKTOP_SHORTCUT
                                            : which == Control::StartMenu     ? wizard_text::START_MENU
                                                                              : wizard_text::LAUNCH);
            const float natural = static_cast<float>(T.sizes.check_box + T.sizes.check_label_gap) +
                                  painter_->text_width(label, style(T.type.body, T.palette.text_secondary));
            r = Rect{r.x - outset, r.y, natural + 2 * outset, r.height};
            radius = static_cast<float>(T.radii.box);
        }
        painter_->border(r, colour(T.palette.note), radius);
    }
}

// ------------------------------------------------------------------- input

void Win32InstallerWindow::on_command(int id, int code) {
    if (id == static_cast<int>(Control::Folder)) {
        if (code == EN_CHANGE && !setting_text_) {
            // The user's edit: the field's text is install-path itself.
            const HWND edit = control(Control::Folder);
            const int length = GetWindowTextLengthW(edit);
            std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
            GetWindowTextW(edit, text.data(), length + 1);
            text.resize(static_cast<std::size_t>(length));
            install_path_ = platform::win32::to_utf8(text);
            redraw();
            if (install_path_edited_) {
                install_path_edited_(install_path_);
            }
        } else if (code == EN_SETFOCUS || code == EN_KILLFOCUS) {
            if (code == EN_KILLFOCUS) {
                pressed_in_field_ = false;
            }
            retarget(Clock::now());
            redraw();
        }
        return;
    }
    // An owner-drawn button reports the second click of a double click as
    // BN_DOUBLECLICKED, not as a click: on an option row it is one more toggle,
    // as on a check box of the system's.
    const bool option_row =
        id == static_cast<int>(Control::DesktopShortcut) || id == static_cast<int>(Control::StartMenu) ||
        id == static_cast<int>(Control::Launch);
    if (code != BN_CLICKED && !(code == BN_DOUBLECLICKED && option_row)) {
        return;
    }
    const auto call = [](const std::function<void()>& handler) {
        if (handler) {
            handler();
        }
    };
    switch (static_cast<Control>(id)) {
    case Control::Minimize:
        call(minimize_clicked_);
        break;
    case Control::Maximize:
        call(maximize_clicked_);
        break;
    case Control::Close:
        call(close_clicked_);
        break;
    case Control::Back:
        if (navigation_state(current_page_, install_finished_).back_enabled) {
            call(back_clicked_);
        }
        break;
    case Control::Next:
        if (navigation_state(current_page_, install_finished_).next_enabled) {
            call(next_clicked_);
        }
        break;
    case Control::DesktopShortcut:
        if (!desktop_shortcut_unavailable_) {
            set_create_desktop_shortcut(!create_desktop_shortcut_);
        }
        break;
    case Control::StartMenu:
        set_add_to_start_menu(!add_to_start_menu_);
        break;
    case Control::Launch:
        set_launch_after_install(!launch_after_install_);
        break;
    case Control::Browse:
        call(browse_clicked_);
        break;
    case Control::Reset:
        call(reset_path_clicked_);
        break;
    case Control::Folder:
        break;
    }
}

void Win32InstallerWindow::on_hover(HWND control, bool inside) {
    const HWND now_hovered = inside ? control : (hovered_ == control ? nullptr : hovered_);
    if (now_hovered != hovered_) {
        hovered_ = now_hovered;
        retarget(Clock::now());
        redraw();
    }
}

bool Win32InstallerWindow::filter_message(MSG& message) {
    if (message.hwnd != window_ && GetParent(message.hwnd) != window_) {
        return false;
    }
    bool from_keyboard = focus_from_keyboard_;
    switch (message.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        from_keyboard = true;
        break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_NCLBUTTONDOWN:
        from_keyboard = false;
        break;
    default:
        break;
    }
    if (sizing_) {
        switch (message.message) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            return keyboard_sizing_key(message.wParam);
        case WM_KEYUP:
        case WM_SYSKEYUP:
        case WM_CHAR:
        case WM_SYSCHAR:
            return true;
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
            // A click ends the sizing where it is, as Windows' own does.
            end_keyboard_sizing(true);
            return true;
        default:
            break;
        }
    }
    if (message.hwnd == controls_[slot(Control::Folder)] && message.message == WM_LBUTTONDOWN) {
        pressed_in_field_ = true;
    }
    if (from_keyboard != focus_from_keyboard_ || message.message == WM_LBUTTONDOWN) {
        focus_from_keyboard_ = from_keyboard;
        retarget(Clock::now());
        redraw();
    }
    if (message.message == WM_KEYDOWN && message.wParam == VK_RETURN) {
        // Enter presses the focused button, and elsewhere Next, the default button.
        const HWND focused = GetFocus();
        for (Control which : CONTROLS) {
            if (control(which) == focused && is_push_button(which)) {
                SendMessageW(focused, BM_CLICK, 0, 0);
                return true;
            }
        }
        on_command(static_cast<int>(Control::Next), BN_CLICKED);
        return true;
    }
    return IsDialogMessageW(window_, &message) != 0;
}

LRESULT CALLBACK Win32InstallerWindow::control_proc(HWND control, UINT message, WPARAM wparam, LPARAM lparam) {
    const HWND parent = GetParent(control);
    auto* self = reinterpret_cast<Win32InstallerWindow*>(GetWindowLongPtrW(parent, GWLP_USERDATA));
    if (self != nullptr) {
        if (message == WM_MOUSEMOVE && self->tracking_ != control) {
            TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, control, 0};
            TrackMouseEvent(&track);
            self->tracking_ = control;
            self->on_hover(control, true);
        } else if (message == WM_MOUSELEAVE) {
            self->tracking_ = nullptr;
            self->on_hover(control, false);
        } else if (message == WM_PAINT && GetDlgCtrlID(control) == static_cast<int>(Control::Folder)) {
            self->paint_field(control, reinterpret_cast<HDC>(wparam));
            return 0;
        } else if (message == WM_GETOBJECT && static_cast<LONG>(lparam) == OBJID_CLIENT && self->accessible_) {
            // Each control reads as the host's element of the same name.
            if (const LRESULT object = accessible_object(self->accessible_, control, wparam); object != 0) {
                return object;
            }
        } else if ((message == BM_GETCHECK || message == BM_SETCHECK) &&
                   is_check_box(static_cast<Control>(GetDlgCtrlID(control)))) {
            // The boxes are drawn by the window, their check is its property:
            // the check box messages read and set that.
            const auto which = static_cast<Control>(GetDlgCtrlID(control));
            if (message == BM_SETCHECK) {
                const bool value = wparam == BST_CHECKED;
                if (which == Control::DesktopShortcut) {
                    self->set_create_desktop_shortcut(value);
                } else if (which == Control::StartMenu) {
                    self->set_add_to_start_menu(value);
                } else {
                    self->set_launch_after_install(value);
                }
                return 0;
            }
            const bool checked = which == Control::DesktopShortcut ? self->create_desktop_shortcut_
                                 : which == Control::StartMenu     ? self->add_to_start_menu_
                                                                   : self->launch_after_install_;
            return checked ? BST_CHECKED : BST_UNCHECKED;
        } else if ((message == WM_SETFOCUS || message == WM_KILLFOCUS) &&
                   GetDlgCtrlID(control) != static_cast<int>(Control::Folder)) {
            // A button that takes the focus paints its part at once: marked
            // first, the picture it draws then is the one the window's paint
            // shows, not one more drawing of it. One that loses it may still
            // be the focus while it paints.
            if (message == WM_SETFOCUS) {
                self->redraw();
                return CallWindowProcW(button_proc, control, message, wparam, lparam);
            }
            const LRESULT result = CallWindowProcW(button_proc, control, message, wparam, lparam);
            self->redraw();
            return result;
        }
    }
    const WNDPROC original = GetDlgCtrlID(control) == static_cast<int>(Control::Folder) ? edit_proc : button_proc;
    return CallWindowProcW(original, control, message, wparam, lparam);
}

LRESULT CALLBACK Win32InstallerWindow::window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        auto* self = static_cast<Win32InstallerWindow*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
        self->window_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<Win32InstallerWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr) {
        return DefWindowProcW(window, message, wparam, lparam);
    }
    return self->handle_message(message, wparam, lparam);
}

LRESULT Win32InstallerWindow::handle_message(UINT message, WPARAM wparam, LPARAM lparam) {
    const Sizes& s = T.sizes;
    switch (message) {
    case WM_NCCALCSIZE:
        // The whole window is client area: the window draws its own frame.
        if (wparam == TRUE) {
            return 0;
        }
        break;
    case WM_NCHITTEST: {
        // The resize edges, along every side while the window is not maximized.
        POINT at{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
        ScreenToClient(window_, &at);
        RECT client{};
        GetClientRect(window_, &client);
        if (!is_maximized()) {
            const int band = static_cast<int>(std::lround(s.resize_border * scale_));
            const bool left = at.x < band;
            const bool right = at.x >= client.right - band;
            const bool top = at.y < band;
            const bool bottom = at.y >= client.bottom - band;
            if (top && left) return HTTOPLEFT;
            if (top && right) return HTTOPRIGHT;
            if (bottom && left) return HTBOTTOMLEFT;
            if (bottom && right) return HTBOTTOMRIGHT;
            if (left) return HTLEFT;
            if (right) return HTRIGHT;
            if (top) return HTTOP;
            if (bottom) return HTBOTTOM;
        }
        return HTCLIENT;
    }
    case WM_ACTIVATE:
        // DefWindowProc gives the keyboard to the window itself when it is
        // active again; WM_SETFOCUS hands it back to the control that had it.
        if (LOWORD(wparam) == WA_INACTIVE) {
            const HWND focus = GetFocus();
            refocus_ = focus != nullptr && IsChild(window_, focus) != 0 ? focus : nullptr;
        }
        break;
    case WM_SETFOCUS:
        if (const HWND had = std::exchange(refocus_, nullptr); had != nullptr) {
            if (IsWindowVisible(had) != 0 && IsWindowEnabled(had) != 0) {
                SetFocus(had);
            } else {
                place_focus();
            }
            return 0;
        }
        break;
    case WM_GETMINMAXINFO: {
        auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
        info->ptMinTrackSize.x = static_cast<LONG>(std::lround(s.window_min_width * scale_));
        info->ptMinTrackSize.y = static_cast<LONG>(std::lround(s.window_min_height * scale_));
        // Maximized, the window fills the work area of its display, and no more.
        MONITORINFO monitor{};
        monitor.cbSize = sizeof(monitor);
        if (GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST), &monitor) != 0) {
            info->ptMaxPosition.x = monitor.rcWork.left - monitor.rcMonitor.left;
            info->ptMaxPosition.y = monitor.rcWork.top - monitor.rcMonitor.top;
            info->ptMaxSize.x = monitor.rcWork.right - monitor.rcWork.left;
            info->ptMaxSize.y = monitor.rcWork.bottom - monitor.rcWork.top;
        }
        return 0;
    }
    case WM_DPICHANGED: {
        set_scale(static_cast<float>(LOWORD(wparam)) / 96.0f);
        const auto* suggested = reinterpret_cast<const RECT*>(lparam);
        SetWindowPos(window_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        layout();
        redraw();
        return 0;
    }
    case WM_SIZE:
        layout();
        update_controls();
        redraw();
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT paint{};
        const HDC dc = BeginPaint(window_, &paint);
        ensure_picture();
        const RECT& r = paint.rcPaint;
        BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, buffer_dc_, r.left, r.top, SRCCOPY);
        EndPaint(window_, &paint);
        return 0;
    }
    case WM_DRAWITEM: {
        // A control shows its part of the window's picture.
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
        ensure_picture();
        RECT place{};
        GetWindowRect(item->hwndItem, &place);
        MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&place), 2);
        BitBlt(item->hDC, 0, 0, place.right - place.left, place.bottom - place.top, buffer_dc_, place.left, place.top,
               SRCCOPY);
        return TRUE;
    }
    case WM_COMMAND:
        on_command(LOWORD(wparam), HIWORD(wparam));
        return 0;
    case WM_CTLCOLOREDIT: {
        // The field's text on the field's colour, which lies on a card.
        const Palette& p = T.palette;
        const Colour field = colour(p.field).over(colour(p.card_top).over(colour(p.panel)));
        const auto byte = [](float v) { return static_cast<BYTE>(std::lround(v * 255)); };
        const COLORREF background = RGB(byte(field.r), byte(field.g), byte(field.b));
        if (edit_brush_ == nullptr) {
            edit_brush_ = CreateSolidBrush(background);
        }
        const auto dc = reinterpret_cast<HDC>(wparam);
        SetTextColor(dc, RGB(p.text_primary.r, p.text_primary.g, p.text_primary.b));
        SetBkColor(dc, background);
        return reinterpret_cast<LRESULT>(edit_brush_);
    }
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL: {
        // The status list scrolls under the wheel, three rows a notch.
        if (current_page_ != WizardPage::Installation) {
            return 0;
        }
        const float notches = static_cast<float>(GET_WHEEL_DELTA_WPARAM(wparam)) / WHEEL_DELTA;
        const float step = 3.0f * static_cast<float>(T.sizes.status_row_height);
        const bool sideways = message == WM_MOUSEHWHEEL || (GET_KEYSTATE_WPARAM(wparam) & MK_SHIFT) != 0;
        if (sideways) {
            scroll_status((message == WM_MOUSEHWHEEL ? notches : -notches) * step, 0);
        } else {
            scroll_status(0, -notches * step);
        }
        redraw();
        return 0;
    }
    case WM_TIMER:
        if (wparam == ANIMATION_TIMER) {
            redraw();
        }
        return 0;
    case WM_LBUTTONDOWN: {
        // The title bar is the drag area; the controller moves the window.
        const float x = static_cast<float>(GET_X_LPARAM(lparam)) / scale_;
        const float y = static_cast<float>(GET_Y_LPARAM(lparam)) / scale_;
        if (y < static_cast<float>(frame_.title_bar.bottom())) {
            dragging_ = true;
            const DWORD pointer = GetMessagePos();
            const PhysicalPosition window = physical_position();
            grab_ = PhysicalPosition{GET_X_LPARAM(pointer) - window.x, GET_Y_LPARAM(pointer) - window.y};
            SetCapture(window_);
        } else if (press_scroll_bar(x, y)) {
            SetCapture(window_);
        }
        return 0;
    }
    case WM_MOUSEMOVE: {
        const float x = static_cast<float>(GET_X_LPARAM(lparam)) / scale_;
        const float y = static_cast<float>(GET_Y_LPARAM(lparam)) / scale_;
        if (dragging_ && move_window_) {
            // The window goes where the pointer, on the screen, keeps its
            // place from the press. A move's client coordinates would be
            // measured from wherever the window was when the pointer moved;
            // where a move of the window takes effect later than the next
            // pointer event (Wine with X), adding them to the window's new
            // place overshoots by the step before.
            const DWORD pointer = GetMessagePos();
            const PhysicalPosition window = physical_position();
            move_window_(static_cast<float>(GET_X_LPARAM(pointer) - grab_.x - window.x) / scale_,
                         static_cast<float>(GET_Y_LPARAM(pointer) - grab_.y - window.y) / scale_);
        } else if (bar_pressed_) {
            drag_scroll_bar(x, y);
        } else {
            if (!tracking_leave_) {
                TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, window_, 0};
                tracking_leave_ = TrackMouseEvent(&track) != 0;
            }
            hover_scroll_bar(x, y);
        }
        return 0;
    }
    case WM_MOUSELEAVE:
        tracking_leave_ = false;
        hover_scroll_bar(-1, -1);
        return 0;
    case WM_LBUTTONUP:
        if (dragging_) {
            dragging_ = false;
            ReleaseCapture();
        } else if (bar_pressed_) {
            ReleaseCapture();
        }
        return 0;
    case WM_CAPTURECHANGED:
        dragging_ = false;
        if (sizing_ && reinterpret_cast<HWND>(lparam) != window_) {
            end_keyboard_sizing(true);
        }
        if (const auto bar = std::exchange(bar_pressed_, std::nullopt)) {
            show_scroll_bar(*bar, Clock::now());
            redraw();
        }
        return 0;
    case WM_CLOSE:
        // Alt+F4 and the system menu's Close do what the close button does.
        if (close_clicked_) {
            close_clicked_();
        } else {
            ShowWindow(window_, SW_HIDE);
        }
        return 0;
    case WM_SYSCOMMAND: {
        const WPARAM command = wparam & 0xfff0;
        if (command == SC_KEYMENU || command == SC_MOUSEMENU) {
            // The system menu (Alt+Space) offers Size only to a window with a
            // sizing frame, and Wine decides so after WM_INITMENUPOPUP. This
            // one resizes at its edges, so it has the frame's style while the
            // menu is open, and no longer: with it, Wine's X11 driver would
            // show the window smaller by the frame. Changed without
            // SWP_FRAMECHANGED, the style alters nothing on screen.
            const LONG_PTR style = GetWindowLongPtrW(window_, GWL_STYLE);
            SetWindowLongPtrW(window_, GWL_STYLE, style | WS_THICKFRAME);
            const LRESULT result = DefWindowProcW(window_, message, wparam, lparam);
            SetWindowLongPtrW(window_, GWL_STYLE, GetWindowLongPtrW(window_, GWL_STYLE) & ~static_cast<LONG_PTR>(WS_THICKFRAME));
            return result;
        }
        if (command == SC_SIZE && (wparam & 0x000f) == 0) {
            // Size from the keyboard: the system's own sizing wants a sizing
            // frame, so the window sizes itself. (From an edge, the low bits
            // name it and the system sizes as before.)
            begin_keyboard_sizing();
            return 0;
        }
        break;
    }
    case WM_INITMENUPOPUP:
        // The system menu: Size as long as the window is not maximized or minimized.
        if (HIWORD(lparam) != 0) {
            DefWindowProcW(window_, message, wparam, lparam);
            EnableMenuItem(reinterpret_cast<HMENU>(wparam), SC_SIZE,
                           MF_BYCOMMAND | (is_maximized() || IsIconic(window_) != 0 ? MF_GRAYED : MF_ENABLED));
            return 0;
        }
        break;
    case WM_GETOBJECT:
        if (static_cast<LONG>(lparam) == OBJID_CLIENT && accessible_) {
            if (const LRESULT object = accessible_object(accessible_, nullptr, wparam); object != 0) {
                return object;
            }
        }
        break;
    case DM_GETDEFID:
        return MAKELRESULT(static_cast<int>(Control::Next), DC_HASDEFID);
    default:
        break;
    }
    return DefWindowProcW(window_, message, wparam, lparam);
}

}  // namespace fenwix::ui::win32
