// The Windows window under Wine, shown on a real (virtual) display: its
// properties and callbacks as the controller uses them, its controls as
// Windows and a screen reader see them (names, enabled states, focus, keys),
// its geometry against the frame table at the display's scale, and the
// colours of its picture at fixed points of the layout.
//
// The Windows check runs this suite once per display scale (96, 120, 144 and
// 192 DPI), with FENWIX_EXPECT_DPI naming the one Wine was started with.

#include <gtest/gtest.h>

#include <windows.h>
#include <oleacc.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "installer/frame_layout.h"
#include "installer/wizard_pages.h"
#include "integration/window_placement.h"
#include "platform/win32/wide_text.h"
#include "ui/accessible_pages.h"
#include "ui/window_cases.h"
#include "ui/win32/win32_installer_window.h"
#include "ui/win32/win32_toolkit.h"

namespace fenwix::ui::win32 {
namespace {

const DesignTokens& T = DESIGN_TOKENS;

std::string text_of(HWND control) {
    wchar_t text[256] = {};
    GetWindowTextW(control, text, 256);
    std::string narrow;
    for (const wchar_t* c = text; *c != 0; ++c) {
        narrow.push_back(static_cast<char>(*c));
    }
    return narrow;
}

// An 8-bit colour, opaque, as the picture holds it.
struct Pixel {
    int r = 0;
    int g = 0;
    int b = 0;
};

Pixel pixel_of(std::uint32_t argb) {
    return Pixel{static_cast<int>((argb >> 16) & 0xff), static_cast<int>((argb >> 8) & 0xff),
                 static_cast<int>(argb & 0xff)};
}

// `top` painted over an opaque `under`.
Pixel over(Rgba top, Pixel under) {
    const double a = top.a / 255.0;
    const auto mix = [a](int t, int u) { return static_cast<int>(std::lround(t * a + u * (1.0 - a))); };
    return Pixel{mix(top.r, under.r), mix(top.g, under.g), mix(top.b, under.b)};
}
Pixel opaque(Rgba c) { return Pixel{c.r, c.g, c.b}; }

testing::AssertionResult looks_like(std::optional<std::uint32_t> actual, Pixel expected, int tolerance = 2) {
    if (!actual) {
        return testing::AssertionFailure() << "outside the picture";
    }
    const Pixel got = pixel_of(*actual);
    if (std::abs(got.r - expected.r) <= tolerance && std::abs(got.g - expected.g) <= tolerance &&
        std::abs(got.b - expected.b) <= tolerance) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << fmt::format("pixel is ({}, {}, {}), expected ({}, {}, {})", got.r, got.g,
                                                      got.b, expected.r, expected.g, expected.b);
}

class Win32Window : public testing::Test {
protected:
    void SetUp() override {
        auto created = Win32InstallerWindow::create(toolkit_);
        ASSERT_TRUE(created.has_value()) << created.error();
        window_ = *created;
        ASSERT_TRUE(window_->show().has_value());
        SetForegroundWindow(window_->handle());
        settle();
    }

    // Runs the window's messages (through the loop's filter, as the event
    // loop does) until `ready` holds or `limit` has passed.
    template <typename Ready>
    bool pump_until(Ready&& ready, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!ready()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return ready();
            }
            MSG message{};
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != 0) {
                toolkit_.dispatch(message);
            }
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        }
        return true;
    }
    void settle() {
        EXPECT_TRUE(pump_until([&] { return !window_->animating(); }));
        // Then what the last frame left queued: posts, sends and paints (not
        // timers, which the folder field's caret keeps coming).
        EXPECT_TRUE(pump_until([] { return HIWORD(GetQueueStatus(QS_POSTMESSAGE | QS_SENDMESSAGE | QS_PAINT)) == 0; }));
    }

    // A key as the loop sees it: through the window's own handling, then the system's.
    void key(HWND target, WPARAM vk) {
        PostMessageW(target, WM_KEYDOWN, vk, 1);
        PostMessageW(target, WM_KEYUP, vk, 0xC0000001);
        pump_waiting();
    }
    // Runs what is waiting in the queue now, through the loop's own step.
    void pump_waiting() {
        bool done = false;
        toolkit_.poster()([&] { done = true; });
        pump_until([&] { return done; });
    }

    float scale() const { return window_->scale_factor(); }
    int px(double logical) const { return static_cast<int>(std::lround(logical * scale())); }
    std::optional<std::uint32_t> at(double x, double y) const { return window_->pixel(px(x), px(y)); }
    // The first whole pixel of a one-pixel line that starts at logical x.
    std::optional<std::uint32_t> edge_at(double x, double y) const {
        return window_->pixel(static_cast<int>(std::ceil(x * scale() - 0.01)), px(y));
    }
    RECT client_rect_of(HWND control) const {
        RECT r{};
        GetWindowRect(control, &r);
        MapWindowPoints(nullptr, window_->handle(), reinterpret_cast<POINT*>(&r), 2);
        return r;
    }
    void click(Control which) {
        SendMessageW(window_->control(which), BM_CLICK, 0, 0);
        settle();
    }

    // The box of the pixels in `within` that stand out from `under` by more
    // than 40 % of the strongest difference there: where a picture or a
    // label is drawn, whatever the levels of its anti-aliased edges.
    RECT drawn_box(const RectF& within, Pixel under) const {
        const RECT area{px(within.x), px(within.y), px(within.right()), px(within.bottom())};
        const auto difference = [&](int x, int y) {
            const Pixel got = pixel_of(window_->pixel(x, y).value_or(0));
            return std::max({std::abs(got.r - under.r), std::abs(got.g - under.g), std::abs(got.b - under.b)});
        };
        int strongest = 0;
        for (int y = area.top; y < area.bottom; ++y) {
            for (int x = area.left; x < area.right; ++x) {
                strongest = std::max(strongest, difference(x, y));
            }
        }
        RECT drawn{area.right, area.bottom, area.left, area.top};
        for (int y = area.top; y < area.bottom; ++y) {
            for (int x = area.left; x < area.right; ++x) {
                if (difference(x, y) * 10 > strongest * 4) {
                    drawn = RECT{std::min(drawn.left, LONG(x)), std::min(drawn.top, LONG(y)),
                                 std::max(drawn.right, LONG(x + 1)), std::max(drawn.bottom, LONG(y + 1))};
                }
            }
        }
        return drawn;
    }

    Win32Toolkit toolkit_;
    std::shared_ptr<Win32InstallerWindow> window_;
};

TEST_F(Win32Window, StartsWithTheContractsDefaults) {
    cases::expect_contract_defaults(*window_);
    EXPECT_FALSE(window_->is_maximized());

    // What Windows (and a screen reader) knows of the window and its controls.
    EXPECT_EQ(text_of(window_->handle()), "Fenwix Installer");
    const std::pair<Control, const char*> names[] = {
        {Control::DesktopShortcut, "Create a Desktop Shortcut"},
        {Control::StartMenu, "Add Fenwix to Start Menu"},
        {Control::Back, "Back"},
        {Control::Next, "Next"},
        {Control::Minimize, "Minimize"},
        {Control::Maximize, "Maximize"},
        {Control::Close, "Close"}};
    for (const auto& [control, name] : names) {
        EXPECT_EQ(text_of(window_->control(control)), name);
        EXPECT_NE(IsWindowVisible(window_->control(control)), 0) << name;
    }
    EXPECT_EQ(IsWindowEnabled(window_->control(Control::Back)), 0);
    EXPECT_NE(IsWindowEnabled(window_->control(Control::Next)), 0);
    EXPECT_EQ(GetFocus(), window_->control(Control::Next)) << "the Welcome page starts on Next";
}

TEST_F(Win32Window, PropertiesHoldWhatIsWritten) {
    window_->set_install_path("C:\\Users\\Zoë\\AppData\\Local\\Fenwix");
    window_->set_create_desktop_shortcut(false);
    window_->set_add_to_start_menu(false);
    window_->set_desktop_shortcut_unavailable(true);
    window_->set_launch_after_install(false);
    window_->set_available_space("12.0 GB");
    window_->set_required_space("Calculating...");
    window_->set_total_size("Unknown");
    window_->set_component_rows({{"Fenwix Core", "1.2 MB"}, {"Engine", "3.0 KB"}});
    window_->set_log_line_count(7);
    window_->set_install_progress(1.5f);
    window_->set_install_finished(true);
    window_->set_install_succeeded(true);
    window_->set_install_error("boom");
    window_->set_current_page(WizardPage::Preview);
    EXPECT_EQ(window_->install_path(), "C:\\Users\\Zoë\\AppData\\Local\\Fenwix");
    EXPECT_FALSE(window_->create_desktop_shortcut());
    EXPECT_FALSE(window_->add_to_start_menu());
    EXPECT_TRUE(window_->desktop_shortcut_unavailable());
    EXPECT_FALSE(window_->launch_after_install());
    EXPECT_EQ(window_->available_space(), "12.0 GB");
    EXPECT_EQ(window_->required_space(), "Calculating...");
    EXPECT_EQ(window_->total_size(), "Unknown");
    EXPECT_EQ(window_->component_rows(), (std::vector<ComponentRow>{{"Fenwix Core", "1.2 MB"}, {"Engine", "3.0 KB"}}));
    EXPECT_EQ(window_->log_line_count(), 7);
    EXPECT_EQ(window_->install_progress(), 1.5f);
    EXPECT_TRUE(window_->install_finished());
    EXPECT_TRUE(window_->install_succeeded());
    EXPECT_EQ(window_->install_error(), "boom");
    EXPECT_EQ(window_->current_page(), WizardPage::Preview);

    // log-lines: the controller keeps its handle and appends to it.
    auto lines = window_->make_line_list();
    window_->set_log_lines(lines);
    lines->append("Downloading Fenwix.exe");
    EXPECT_EQ(window_->log_lines(), lines);
    ASSERT_EQ(window_->log_lines()->size(), 1u);
    EXPECT_EQ(window_->log_lines()->at(0), "Downloading Fenwix.exe");
}

TEST_F(Win32Window, TheWindowButtonsRaiseTheirCallbacksAndASecondHandlerReplacesTheFirst) {
    std::vector<std::string> calls;
    window_->on_minimize_clicked([&] { calls.push_back("first minimize"); });
    window_->on_minimize_clicked([&] { calls.push_back("minimize"); });
    window_->on_maximize_clicked([&] { calls.push_back("maximize"); });
    window_->on_close_clicked([&] { calls.push_back("close"); });
    click(Control::Minimize);
    click(Control::Maximize);
    click(Control::Close);
    // Alt+F4 and the system menu's Close are the close button too.
    SendMessageW(window_->handle(), WM_CLOSE, 0, 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"minimize", "maximize", "close", "close"}));
    EXPECT_NE(IsWindow(window_->handle()), 0) << "closing is the controller's decision";
}

TEST_F(Win32Window, BackAndNextFollowThePage) {
    int backs = 0;
    int nexts = 0;
    window_->on_back_clicked([&] { ++backs; });
    window_->on_next_clicked([&] { ++nexts; });
    const Pixel panel = opaque(T.palette.panel);
    for (const cases::NavCase& c : cases::NAV_CASES) {
        SCOPED_TRACE(fmt::format("page {}, finished {}", static_cast<int>(c.page), c.finished));
        window_->set_install_finished(c.finished);
        window_->set_current_page(c.page);
        settle();
        const HWND back = window_->control(Control::Back);
        const HWND next = window_->control(Control::Next);
        EXPECT_EQ(text_of(back), "Back");
        EXPECT_EQ(IsWindowEnabled(back) != 0, c.back_enabled);
        EXPECT_EQ(text_of(next), c.next_label);
        EXPECT_EQ(IsWindowEnabled(next) != 0, c.next_enabled);

        const RectF b = window_->frame().back_button;
        const RectF n = window_->frame().next_button;
        EXPECT_TRUE(looks_like(at(b.x + 4, b.y + 4), c.back_enabled ? panel : over(T.palette.faint, panel))) << "Back fill";
        EXPECT_TRUE(looks_like(at(n.x + 4, n.y + 4), over(c.next_enabled ? T.palette.hairline : T.palette.faint, panel)))
            << "Next fill";
        if (!c.back_enabled) {
            EXPECT_TRUE(looks_like(edge_at(b.x, b.y + b.height / 2), over(T.palette.selected, panel))) << "Back border";
        }

        const int backs_before = backs;
        const int nexts_before = nexts;
        click(Control::Back);
        click(Control::Next);
        EXPECT_EQ(backs - backs_before, c.back_enabled ? 1 : 0);
        EXPECT_EQ(nexts - nexts_before, c.next_enabled ? 1 : 0);
    }
}

TEST_F(Win32Window, TheOptionRowsToggleTheirPropertiesUnlessTheDesktopOneIsUnavailable) {
    click(Control::DesktopShortcut);
    EXPECT_FALSE(window_->create_desktop_shortcut());
    click(Control::StartMenu);
    EXPECT_FALSE(window_->add_to_start_menu());
    click(Control::StartMenu);
    EXPECT_TRUE(window_->add_to_start_menu());

    // Unchecked, the box is empty: its inside shows the card.
    const Rect box{window_->welcome().rows[0].x, window_->welcome().rows[0].y + 3, 16, 16};
    const auto inside = [&] { return at(box.x + 8, box.y + 2); };
    const Pixel card_top = over(T.palette.card_top, opaque(T.palette.panel));
    EXPECT_TRUE(looks_like(inside(), card_top, 3));
    click(Control::DesktopShortcut);
    EXPECT_TRUE(window_->create_desktop_shortcut());
    EXPECT_TRUE(looks_like(inside(), over(T.palette.selected, card_top), 3)) << "checked: the selected fill";

    window_->set_desktop_shortcut_unavailable(true);
    settle();
    EXPECT_EQ(IsWindowEnabled(window_->control(Control::DesktopShortcut)), 0);
    click(Control::DesktopShortcut);
    EXPECT_TRUE(window_->create_desktop_shortcut()) << "a click on the unavailable row changes nothing";
    // Drawn at opacity 0.4: the fill is 0.4 of the way from the card to the selected colour.
    const Pixel selected = over(T.palette.selected, card_top);
    const auto faded = [](int under, int top) { return static_cast<int>(std::lround(under + (top - under) * 0.4)); };
    EXPECT_TRUE(looks_like(inside(), Pixel{faded(card_top.r, selected.r), faded(card_top.g, selected.g),
                                     faded(card_top.b, selected.b)},
                     2));
}

// The pointer as Windows reports it: a message's screen position is where the
// cursor was when it was posted; its client position is given apart, so one
// measured from where the window was a step before can be posted, as Wine
// with X may deliver it when the window's move takes effect late.
TEST_F(Win32Window, DraggingTheTitleBarKeepsThePointersPlaceInTheWindow) {
    // As the controller moves it: by the offset, from where the window is.
    window_->on_move_window([&](float dx, float dy) {
        window_->set_logical_position(compute_drag_position(toolkit_.display_list(), scale(),
                                                            window_->physical_position(), window_->physical_size(),
                                                            {dx, dy}));
    });
    const HWND w = window_->handle();
    window_->set_physical_position({px(200), px(200)});  // away from the displays' edges
    const PhysicalPosition start = window_->physical_position();
    // Where the window goes with the cursor at (x, y) after the press at (300, 20).
    const auto dragged_to = [&](double x, double y) {
        return PhysicalPosition{start.x + px(x) - px(300), start.y + px(y) - px(20)};
    };
    // The cursor goes to (x, y) from the window's first place, and what the
    // system makes of that is handled; then `message` is posted with the
    // client position (client_x, client_y).
    const auto pointer = [&](double x, double y, UINT message, WPARAM buttons, double client_x, double client_y) {
        SetCursorPos(start.x + px(x), start.y + px(y));
        pump_until([] { return HIWORD(GetQueueStatus(QS_INPUT)) == 0; });
        PostMessageW(w, message, buttons, MAKELPARAM(px(client_x), px(client_y)));
        pump_waiting();
    };
    pointer(300, 20, WM_LBUTTONDOWN, MK_LBUTTON, 300, 20);
    pointer(320, 27, WM_MOUSEMOVE, MK_LBUTTON, 320, 27);
    EXPECT_EQ(window_->physical_position(), dragged_to(320, 27));
    // The client position measured from the window's first place: one step late.
    pointer(340, 34, WM_MOUSEMOVE, MK_LBUTTON, 340, 34);
    EXPECT_EQ(window_->physical_position(), dragged_to(340, 34)) << "no overshoot by the step before";
    pointer(290, 10, WM_MOUSEMOVE, MK_LBUTTON, 290 - 20, 10 - 7);  // one step late again
    EXPECT_EQ(window_->physical_position(), dragged_to(290, 10));
    pointer(290, 10, WM_LBUTTONUP, 0, 300, 20);
    pointer(310, 30, WM_MOUSEMOVE, 0, 320, 37);
    EXPECT_EQ(window_->physical_position(), dragged_to(290, 10)) << "a move after the release drags nothing";
    // Below the title bar nothing drags.
    pointer(490, 290, WM_LBUTTONDOWN, MK_LBUTTON, 500, 300);
    pointer(510, 300, WM_MOUSEMOVE, MK_LBUTTON, 520, 310);
    pointer(510, 300, WM_LBUTTONUP, 0, 520, 310);
    EXPECT_EQ(window_->physical_position(), dragged_to(290, 10));
}

// Where the host's window went when centred on a 3840x2160 display (the
// Windows end-to-end check's log of the Qt program): the half pixel left
// over at 125 % and 150 % rounded up, through whole logical pixels.
struct CentredCase {
    int dpi;
    PhysicalPosition place;
};
const CentredCase CENTRED_CASES[] = {{96, {1495, 790}}, {120, {1388, 718}}, {144, {1283, 645}}, {192, {1070, 500}}};

TEST_F(Win32Window, CentredOnTheDisplayItLandsWhereTheHostsWindowDoes) {
    const int dpi = static_cast<int>(std::lround(scale() * 96));
    const auto found = std::find_if(std::begin(CENTRED_CASES), std::end(CENTRED_CASES),
                                    [dpi](const CentredCase& c) { return c.dpi == dpi; });
    const auto display = toolkit_.display_list()();
    ASSERT_TRUE(display.has_value());
    ASSERT_FALSE(display->empty());
    if (found == std::end(CENTRED_CASES) || display->front().width != 3840 || display->front().height != 2160) {
        GTEST_SKIP() << "no place of the host's window known for this display";
    }
    window_->set_logical_size(static_cast<float>(WINDOW_WIDTH), static_cast<float>(WINDOW_HEIGHT));
    settle();
    const auto sleep = [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); };
    const auto centred = center_window(toolkit_.display_list(), sleep, window_->physical_size());
    ASSERT_TRUE(centred.has_value()) << centred.error();
    window_->set_physical_position(*centred);
    settle();
    EXPECT_EQ(window_->physical_position(), found->place);
}

void expect_same_frame(const FrameLayout& got, const FrameLayout& want) {
    EXPECT_EQ(got.title_bar, want.title_bar);
    EXPECT_EQ(got.close_button, want.close_button);
    EXPECT_EQ(got.sidebar, want.sidebar);
    EXPECT_EQ(got.step_rows, want.step_rows);
    EXPECT_EQ(got.page_content, want.page_content);
    EXPECT_EQ(got.next_button, want.next_button);
}

// Every control on the physical pixels of its rectangle in the frame table.
void expect_controls_at(const Win32InstallerWindow& window, float scale) {
    const FrameLayout frame = window.frame();
    const auto px = [scale](double v) { return static_cast<LONG>(std::lround(v * scale)); };
    const std::pair<Control, RectF> placed[] = {{Control::Minimize, frame.minimize_button},
                                                {Control::Maximize, frame.maximize_button},
                                                {Control::Close, frame.close_button},
                                                {Control::Back, frame.back_button},
                                                {Control::Next, frame.next_button}};
    for (const auto& [control, r] : placed) {
        RECT got{};
        GetWindowRect(window.control(control), &got);
        MapWindowPoints(nullptr, window.handle(), reinterpret_cast<POINT*>(&got), 2);
        SCOPED_TRACE(fmt::format("control {}", static_cast<int>(control)));
        EXPECT_EQ(got.left, px(r.x));
        EXPECT_EQ(got.top, px(r.y));
        EXPECT_EQ(got.right, px(r.right()));
        EXPECT_EQ(got.bottom, px(r.bottom()));
    }
}

TEST_F(Win32Window, TheWindowAndItsControlsFollowTheDisplaysScale) {
    if (const char* dpi = std::getenv("FENWIX_EXPECT_DPI")) {
        EXPECT_EQ(scale(), std::stof(dpi) / 96.0f);
    }
    window_->set_logical_size(static_cast<float>(WINDOW_WIDTH), static_cast<float>(WINDOW_HEIGHT));
    settle();
    EXPECT_EQ(window_->physical_size(), (PhysicalSize{static_cast<std::uint32_t>(px(WINDOW_WIDTH)),
                                                      static_cast<std::uint32_t>(px(WINDOW_HEIGHT))}));
    // The frame of the window's logical size in whole pixels: 850 by 580,
    // though at 120 DPI the 1062.5 physical pixels were rounded to 1063.
    RECT opening{};
    GetClientRect(window_->handle(), &opening);
    expect_same_frame(window_->frame(), frame_layout(std::round(static_cast<double>(opening.right) / scale()),
                                                     std::round(static_cast<double>(opening.bottom) / scale())));
    expect_controls_at(*window_, scale());

    // The smallest size the window may be dragged to is the opening size.
    MINMAXINFO limits{};
    SendMessageW(window_->handle(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    EXPECT_EQ(limits.ptMinTrackSize.x, px(WINDOW_WIDTH));
    EXPECT_EQ(limits.ptMinTrackSize.y, px(WINDOW_HEIGHT));

    // Moved to a display of twice the scale, Windows proposes a rectangle twice
    // as large; the window takes it and lays itself out again in its pixels.
    const float doubled = scale() * 2;
    const PhysicalPosition place = window_->physical_position();
    RECT suggested{place.x, place.y, place.x + px(WINDOW_WIDTH) * 2, place.y + px(WINDOW_HEIGHT) * 2};
    const auto dpi = static_cast<WORD>(std::lround(96 * doubled));
    SendMessageW(window_->handle(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
    settle();
    EXPECT_EQ(window_->scale_factor(), doubled);
    EXPECT_EQ(window_->physical_size(), (PhysicalSize{static_cast<std::uint32_t>(suggested.right - suggested.left),
                                                      static_cast<std::uint32_t>(suggested.bottom - suggested.top)}));
    RECT client{};
    GetClientRect(window_->handle(), &client);
    SCOPED_TRACE(fmt::format("client {}x{}", client.right, client.bottom));
    expect_same_frame(window_->frame(), frame_layout(std::round(static_cast<double>(client.right) / doubled),
                                                     std::round(static_cast<double>(client.bottom) / doubled)));
    expect_controls_at(*window_, doubled);
}

TEST_F(Win32Window, TheFrameIsDrawnInThePalette) {
    const Palette& p = T.palette;
    const Pixel panel = opaque(p.panel);
    const Pixel sidebar = over(p.sidebar, panel);
    const FrameLayout f = window_->frame();
    EXPECT_TRUE(looks_like(at(400, 25), opaque(p.title_bar))) << "title bar";
    EXPECT_TRUE(looks_like(at(100, 480), sidebar)) << "sidebar";
    EXPECT_TRUE(looks_like(at(500, 470), panel)) << "page area";
    EXPECT_TRUE(looks_like(at(400, f.footer_separator.y), over(p.hairline, panel))) << "footer separator";
    EXPECT_TRUE(looks_like(at(425, f.footer.bottom() - 1), over(p.hairline, panel))) << "window border";
    EXPECT_TRUE(looks_like(at(219, 90), over(p.edge_start, sidebar), 3)) << "sidebar edge, top";
    EXPECT_TRUE(looks_like(at(219, f.sidebar.bottom() - 3), over(p.edge_end, sidebar), 3)) << "sidebar edge, bottom";
    const RectF step = f.step_rows[0];
    EXPECT_TRUE(looks_like(at(100, step.y + 3), over(p.faint, sidebar))) << "current step";
    EXPECT_TRUE(looks_like(edge_at(100, step.y), over(p.step_border, sidebar))) << "current step border";
    EXPECT_TRUE(looks_like(at(100, f.step_rows[1].y + 3), sidebar)) << "next step";
    // The shadow just below the bar is darker than the panel further down.
    const Pixel shade = pixel_of(*at(600, f.title_bar.bottom() + 1));
    EXPECT_LT(shade.b, panel.b - 3) << "title bar shadow";
    EXPECT_TRUE(looks_like(at(600, f.title_bar.bottom() + 30), panel)) << "the shadow has faded out";
}

// Where the pictures come out at each scale, in physical pixels of the
// 850-pixel-wide window, as the host's window draws them: the box of the
// pixels that stand out from what lies beneath by more than 40 % of the
// strongest difference, which holds whatever the anti-aliasing's levels.
struct PictureBoxes {
    int dpi;
    RECT minimize, maximize, close, logo;  // left, top, right, bottom
};
constexpr RECT box(int x, int y, int width, int height) { return RECT{x, y, x + width, y + height}; }
const PictureBoxes PICTURE_BOXES[] = {
    {96, box(726, 24, 14, 2), box(768, 18, 14, 14), box(811, 19, 12, 12), box(87, 84, 46, 43)},
    {120, box(907, 30, 18, 3), box(960, 22, 18, 18), box(1014, 24, 15, 15), box(109, 105, 57, 54)},
    {144, box(1089, 36, 21, 3), box(1152, 27, 21, 21), box(1216, 28, 19, 19), box(130, 126, 69, 64)},
    {192, box(1452, 48, 28, 4), box(1536, 36, 28, 28), box(1622, 38, 24, 24), box(174, 168, 92, 86)},
};

TEST_F(Win32Window, ThePicturesCoverThePixelsTheHostsWindowGivesThem) {
    const int dpi = static_cast<int>(std::lround(scale() * 96));
    const auto found = std::find_if(std::begin(PICTURE_BOXES), std::end(PICTURE_BOXES),
                                    [dpi](const PictureBoxes& b) { return b.dpi == dpi; });
    if (found == std::end(PICTURE_BOXES)) {
        GTEST_SKIP() << "no pictures of the host's window at " << dpi << " DPI";
    }
    window_->set_logical_size(static_cast<float>(WINDOW_WIDTH), static_cast<float>(WINDOW_HEIGHT));
    settle();
    const Palette& p = T.palette;
    const FrameLayout f = window_->frame();
    const auto expect_box = [](const char* name, RECT got, RECT want) {
        EXPECT_TRUE(EqualRect(&got, &want) != 0)
            << fmt::format("{}: {}x{} at {},{}, expected {}x{} at {},{}", name, got.right - got.left,
                           got.bottom - got.top, got.left, got.top, want.right - want.left, want.bottom - want.top,
                           want.left, want.top);
    };
    const Pixel bar = opaque(p.title_bar);
    expect_box("minimize", drawn_box(f.minimize_button, bar), found->minimize);
    expect_box("maximize", drawn_box(f.maximize_button, bar), found->maximize);
    expect_box("close", drawn_box(f.close_button, bar), found->close);
    // The logo's soft right and bottom edges differ from the host's by a few
    // levels, enough to move their 40 % line by a pixel at 150 %: its place
    // is exact, its size within a pixel.
    const RectF around_logo{f.logo.x - 2, f.logo.y - 2, f.logo.width + 4, f.logo.height + 4};
    const RECT logo = drawn_box(around_logo, over(p.sidebar, opaque(p.panel)));
    const RECT& want = found->logo;
    EXPECT_EQ(logo.left, want.left) << "logo";
    EXPECT_EQ(logo.top, want.top) << "logo";
    EXPECT_NEAR(logo.right - logo.left, want.right - want.left, 1) << "logo";
    EXPECT_NEAR(logo.bottom - logo.top, want.bottom - want.top, 1) << "logo";
}

// A line one logical pixel thick covers the physical rows (or columns)
// between its edges each rounded to the nearest pixel, a half rounded up, as
// the host's window fills rectangles: at 125 % a line at y = 50 is row 63
// alone, at 150 % one at y = 0 rows 0 and 1.
struct LineCase {
    const char* name;
    bool vertical;     // a column of pixels, else a row
    double from, to;   // its logical extent across
    double along;      // where it is looked at, logically
    Pixel colour;
    // Whether the pixels before and after it differ (not where it is the
    // first or last row of a fill).
    bool edge_before = true;
    bool edge_after = true;
};

TEST_F(Win32Window, OnePixelLinesLieOnTheRowsTheHostsWindowGivesThem) {
    const Palette& p = T.palette;
    const Pixel panel = opaque(p.panel);
    const Pixel sidebar = over(p.sidebar, panel);
    const FrameLayout f = window_->frame();
    // The window's width in whole logical pixels, as the host's toolkit gives it.
    RECT client{};
    GetClientRect(window_->handle(), &client);
    const double width = std::round(static_cast<double>(client.right) / scale());
    const double step_top = f.step_rows[0].y;
    const double separator = f.footer_separator.y;
    const LineCase cases[] = {
        {"the title bar's last row", false, f.title_bar.bottom() - 1, f.title_bar.bottom(), 600, opaque(p.title_bar), false, true},
        {"the window's top border", false, 0, 1, 600, over(p.hairline, opaque(p.title_bar)), true, true},
        {"the window's right border", true, width - 1, width, 400, over(p.hairline, panel), true, true},
        {"the window's bottom border", false, f.footer.bottom() - 1, f.footer.bottom(), 500, over(p.hairline, panel), true, true},
        {"the footer's separator", false, separator, separator + 1, 600, over(p.hairline, panel), true, true},
        {"the current step's top border", false, step_top, step_top + 1, 100, over(p.step_border, sidebar), true, true},
    };
    const auto edge = [&](double logical) { return static_cast<int>(std::floor(logical * scale() + 0.5)); };
    const auto expect_line = [&](const LineCase& c) {
        SCOPED_TRACE(fmt::format("{} at {}..{} ({}..{} physical)", c.name, c.from, c.to, edge(c.from), edge(c.to)));
        const auto pixel = [&](int across) {
            return c.vertical ? window_->pixel(across, px(c.along)) : window_->pixel(px(c.along), across);
        };
        ASSERT_LT(edge(c.from), edge(c.to));
        for (int i = edge(c.from); i < edge(c.to); ++i) {
            EXPECT_TRUE(looks_like(pixel(i), c.colour)) << "pixel " << i;
        }
        if (c.edge_before) {
            EXPECT_FALSE(looks_like(pixel(edge(c.from) - 1), c.colour)) << "before the line";
        }
        if (c.edge_after) {
            EXPECT_FALSE(looks_like(pixel(edge(c.to)), c.colour)) << "after the line";
        }
    };
    for (const LineCase& c : cases) {
        expect_line(c);
    }
    // A done step has no border to see, and its fill reaches its edges.
    window_->set_current_page(WizardPage::Location);
    settle();
    expect_line({"the done step's first row", false, step_top, step_top + 1, 100, over(p.hairline, sidebar), true, false});
}

// The host's window lays text out in logical pixels, so a line is a whole
// number of logical pixels high at every scale (the 12-pixel style 17, the
// 14-pixel heading 20) and whatever stands below text lands on the same
// logical row. The rows are those of the host's Location page, photographed
// at 96, 120, 144 and 192 DPI.
TEST_F(Win32Window, WhatStandsBelowTextLiesOnTheRowsTheHostsWindowGivesIt) {
    const Palette& p = T.palette;
    const Pixel panel = opaque(p.panel);
    const Pixel card = over(p.card_top, panel);
    const Pixel field = over(p.field, card);
    window_->set_current_page(WizardPage::Location);
    settle();
    const LocationLayout& l = window_->pages().location;
    // Below the title and the description; below the heading and the two
    // lines of the folder explanation; below the Reset button.
    EXPECT_FLOAT_EQ(l.card.y, 161);
    EXPECT_FLOAT_EQ(l.field.y, 259);
    EXPECT_FLOAT_EQ(l.card.bottom(), 363);
    const auto edge = [&](double logical) { return static_cast<int>(std::floor(logical * scale() + 0.5)); };
    const int column = px(500);
    struct RowCase {
        const char* name;
        double logical;  // the row looked at, from its first physical pixel
        int offset;      // physical pixels from there
        Pixel colour;
        bool same;       // whether it is that colour, or anything else
    };
    const RowCase rows[] = {
        {"the card above the field", 259, -1, card, true},
        {"the field's first row inside its border", 260, 0, field, true},
        {"the card's last row", 363, -1, panel, false},
        {"the panel below the card", 363, 0, panel, true},
    };
    for (const RowCase& r : rows) {
        const int row = edge(r.logical) + r.offset;
        SCOPED_TRACE(fmt::format("{}: row {} at column {}", r.name, row, column));
        const auto got = window_->pixel(column, row);
        if (r.same) {
            EXPECT_TRUE(looks_like(got, r.colour, 3));
        } else {
            EXPECT_FALSE(looks_like(got, r.colour, 3));
        }
    }
}

TEST_F(Win32Window, MaximizingSwapsTheButtonAndStretchesOnlyThePageColumn) {
    window_->set_maximized(true);
    ASSERT_TRUE(pump_until([&] { return window_->is_maximized(); }));
    settle();
    EXPECT_EQ(text_of(window_->control(Control::Maximize)), "Restore");
    RECT client{};
    GetClientRect(window_->handle(), &client);
    ASSERT_GT(client.right, px(WINDOW_WIDTH));
    const FrameLayout f = window_->frame();
    EXPECT_EQ(f.sidebar.width, T.sizes.sidebar_width);
    EXPECT_EQ(f.title_bar.height, T.sizes.title_bar_height);
    EXPECT_EQ(client_rect_of(window_->control(Control::Next)).right, px(f.next_button.right()));
    EXPECT_NEAR(f.next_button.right(), static_cast<double>(client.right) / scale() - T.sizes.nav_button_margin, 1.0);
    window_->set_maximized(false);
    ASSERT_TRUE(pump_until([&] { return !window_->is_maximized(); }));
    settle();
    EXPECT_EQ(text_of(window_->control(Control::Maximize)), "Maximize");
}

// Alt+Space's menu offers Size to the keyboard although the window has no
// sizing frame; then the first arrow picks an edge, the next ones move it 8
// pixels, never below the window's minimum size, Enter keeps the size and
// Escape goes back.
TEST_F(Win32Window, TheSystemMenusSizeResizesFromTheKeyboardWithinTheMinimumSize) {
    const HWND w = window_->handle();
    const PhysicalSize least = window_->physical_size();  // the opening size is the minimum
    const auto size_is = [&](std::uint32_t width, std::uint32_t height) {
        return window_->physical_size() == PhysicalSize{width, height};
    };
    // The menu as Alt+Space opens it: once it waits for the user, Size's
    // state is read and the menu closed again.
    static UINT size_state = 0xffffffff;
    static WNDPROC window_proc = nullptr;
    window_proc = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
        w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) -> LRESULT {
            if (message == WM_ENTERIDLE && wparam == MSGF_MENU && size_state == 0xffffffff) {
                size_state = GetMenuState(GetSystemMenu(hwnd, FALSE), SC_SIZE, MF_BYCOMMAND);
                EndMenu();
            }
            return CallWindowProcW(window_proc, hwnd, message, wparam, lparam);
        })));
    SendMessageW(w, WM_SYSCOMMAND, SC_KEYMENU, ' ');
    SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(window_proc));
    ASSERT_NE(size_state, 0xffffffff) << "the system menu did not open";
    EXPECT_EQ(size_state & (MF_GRAYED | MF_DISABLED), 0u) << "Size is offered";
    EXPECT_EQ(GetWindowLongPtrW(w, GWL_STYLE) & WS_THICKFRAME, 0) << "the style is as before";

    SendMessageW(w, WM_SYSCOMMAND, SC_SIZE, 0);
    for (const WPARAM k : {VK_RIGHT, VK_RIGHT, VK_RIGHT, VK_DOWN, VK_DOWN, VK_RETURN}) {
        key(w, k);
    }
    EXPECT_TRUE(size_is(least.width + 16, least.height + 8))
        << window_->physical_size().width << "x" << window_->physical_size().height;
    // Keys after Enter are the window's own again.
    key(w, VK_RIGHT);
    EXPECT_TRUE(size_is(least.width + 16, least.height + 8));

    // From the left edge: the window narrows to its minimum width and no further.
    const PhysicalPosition place = window_->physical_position();
    SendMessageW(w, WM_SYSCOMMAND, SC_SIZE, 0);
    key(w, VK_LEFT);
    for (int i = 0; i < 5; ++i) {
        key(w, VK_RIGHT);
    }
    key(w, VK_RETURN);
    EXPECT_TRUE(size_is(least.width, least.height + 8));
    EXPECT_EQ(window_->physical_position().x, place.x + 16) << "the right edge stayed";

    // Escape gives back the size from before.
    SendMessageW(w, WM_SYSCOMMAND, SC_SIZE, 0);
    key(w, VK_UP);
    key(w, VK_UP);
    key(w, VK_UP);
    EXPECT_TRUE(size_is(least.width, least.height + 24));
    key(w, VK_ESCAPE);
    EXPECT_TRUE(size_is(least.width, least.height + 8));
    EXPECT_EQ(window_->physical_position().y, place.y);
}

TEST_F(Win32Window, TabVisitsThePageTheButtonsAndTheWindowButtonsSkippingDisabledOnes) {
    ASSERT_EQ(GetFocus(), window_->control(Control::Next));
    const Control order[] = {Control::Minimize, Control::Maximize,  Control::Close,
                             Control::DesktopShortcut, Control::StartMenu, Control::Next};
    for (Control expected : order) {
        key(GetFocus(), VK_TAB);
        EXPECT_EQ(GetFocus(), window_->control(expected)) << static_cast<int>(expected);
    }
    // Space toggles the focused option; Enter there presses Next.
    int nexts = 0;
    window_->on_next_clicked([&] { ++nexts; });
    for (int i = 0; i < 5; ++i) {
        key(GetFocus(), VK_TAB);
    }
    ASSERT_EQ(GetFocus(), window_->control(Control::StartMenu));
    key(GetFocus(), VK_SPACE);
    EXPECT_FALSE(window_->add_to_start_menu());
    key(GetFocus(), VK_RETURN);
    EXPECT_EQ(nexts, 1);
    EXPECT_TRUE(window_->add_to_start_menu() == false) << "Enter did not toggle";
}

TEST_F(Win32Window, TheFocusRingShowsOnlyAfterAKey) {
    const RectF n = window_->frame().next_button;
    // On Next's left edge, where the ring lies over the button's own border.
    const auto edge = [&] { return pixel_of(*edge_at(n.x, n.y + n.height / 2)); };
    const Pixel before = edge();
    key(GetFocus(), VK_SHIFT);
    settle();
    const Pixel ring = edge();
    EXPECT_GT(ring.r, before.r + 20) << "after a key";
    PostMessageW(window_->handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(px(500), px(300)));
    PostMessageW(window_->handle(), WM_LBUTTONUP, 0, MAKELPARAM(px(500), px(300)));
    pump_waiting();
    settle();
    EXPECT_LT(edge().r, ring.r - 20) << "after a click";
}

std::wstring wide_text_of(HWND control) {
    const int length = GetWindowTextLengthW(control);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    GetWindowTextW(control, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(length));
    return text;
}

TEST_F(Win32Window, TheFolderFieldIsInstallPathAndReportsOnlyTheUsersEdits) {
    std::vector<std::string> edits;
    window_->on_install_path_edited([&](const std::string& text) { edits.push_back(text); });
    window_->set_install_path("C:\\Users\\Zoë\\Fenwix");
    window_->set_current_page(WizardPage::Location);
    settle();
    const HWND field = window_->control(Control::Folder);
    EXPECT_EQ(GetFocus(), field) << "the Location page starts in the field";
    EXPECT_NE(IsWindowVisible(field), 0);
    EXPECT_EQ(wide_text_of(field), L"C:\\Users\\Zoë\\Fenwix");
    EXPECT_TRUE(edits.empty()) << "the controller's own write is no edit";

    // Typing goes on after the text; each change is an edit with the whole text.
    SendMessageW(field, WM_CHAR, L'2', 1);
    EXPECT_EQ(window_->install_path(), "C:\\Users\\Zoë\\Fenwix2");
    ASSERT_EQ(edits.size(), 1u);
    EXPECT_EQ(edits.back(), "C:\\Users\\Zoë\\Fenwix2");
    // Cleared, the field leaves install-path empty and still reports it.
    SendMessageW(field, EM_SETSEL, 0, -1);
    SendMessageW(field, WM_CHAR, VK_BACK, 1);
    EXPECT_EQ(window_->install_path(), "");
    ASSERT_EQ(edits.size(), 2u);
    EXPECT_EQ(edits.back(), "");

    int browses = 0;
    int resets = 0;
    window_->on_browse_clicked([&] { ++browses; });
    window_->on_reset_path_clicked([&] { ++resets; });
    EXPECT_EQ(text_of(window_->control(Control::Browse)), "Browse...");
    EXPECT_EQ(text_of(window_->control(Control::Reset)), "Reset to Default");
    click(Control::Browse);
    click(Control::Reset);
    EXPECT_EQ(browses, 1);
    EXPECT_EQ(resets, 1);

    // The Welcome page's rows are not there for Tab or a screen reader now.
    EXPECT_EQ(IsWindowVisible(window_->control(Control::DesktopShortcut)), 0);
    window_->set_current_page(WizardPage::Preview);
    settle();
    EXPECT_EQ(IsWindowVisible(field), 0);
}

// The field's selection in the host field's colours, not the system's
// highlight: the EDIT's own picture, painted into a bitmap of the test's.
TEST_F(Win32Window, TheFolderFieldShowsItsSelectionInTheWindowsColours) {
    window_->set_install_path("C:\\Users\\Zoë\\AppData\\Local\\Fenwix");
    window_->set_current_page(WizardPage::Location);
    settle();
    const HWND field = window_->control(Control::Folder);
    RECT client{};
    GetClientRect(field, &client);
    const auto count = [&](COLORREF wanted) {
        BITMAPINFO info{};
        info.bmiHeader = {sizeof(info.bmiHeader), client.right, -client.bottom, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        const HDC dc = CreateCompatibleDC(nullptr);
        const HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        const HGDIOBJ old = SelectObject(dc, bitmap);
        SendMessageW(field, WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
        GdiFlush();
        int found = 0;
        const auto* pixels = static_cast<const std::uint32_t*>(bits);
        for (LONG i = 0; i < client.right * client.bottom; ++i) {
            const Pixel got = pixel_of(pixels[i]);
            found += looks_like(got.r << 16 | got.g << 8 | got.b,
                                Pixel{GetRValue(wanted), GetGValue(wanted), GetBValue(wanted)}, 1) ? 1 : 0;
        }
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
        return found;
    };
    const Palette& p = T.palette;
    const Pixel field_colour = over(p.field, over(p.card_top, opaque(p.panel)));
    const Pixel selection = over(p.text_selection, field_colour);
    const COLORREF ours = RGB(selection.r, selection.g, selection.b);
    const COLORREF system = GetSysColor(COLOR_HIGHLIGHT);
    ASSERT_EQ(count(ours), 0) << "nothing selected yet";

    SendMessageW(field, EM_SETSEL, 0, -1);
    const int area = client.right * client.bottom;
    EXPECT_GT(count(ours), area / 4) << "the whole text selected: the selection's own colour behind it";
    EXPECT_EQ(count(system), 0) << "no pixel in the system's highlight";
    // Part of it: the selection ends where its last character does.
    SendMessageW(field, EM_SETSEL, 0, 3);
    const int part = count(ours);
    EXPECT_GT(part, 0);
    EXPECT_LT(part, area / 4);
    EXPECT_EQ(count(system), 0);
    EXPECT_NE(GetFocus(), nullptr);
    EXPECT_EQ(GetFocus(), field) << "still the EDIT, with the keyboard";
}

TEST_F(Win32Window, TheStatusListFollowsItsNewestLineUntilTheUserScrollsAway) {
    window_->set_current_page(WizardPage::Installation);
    auto lines = window_->make_line_list();
    window_->set_log_lines(lines);
    const auto add = [&](int count, bool tell) {
        for (int i = 0; i < count; ++i) {
            lines->append(fmt::format("Downloading file {}...", lines->size()));
        }
        if (tell) {
            window_->set_log_line_count(static_cast<int>(lines->size()));
        }
    };
    add(3, true);
    EXPECT_EQ(window_->status_scroll(), 0.0f) << "while all fit, the list stays at the top";
    add(40, true);
    const float list = window_->pages().installation.list.height;
    const float bottom = 18.0f * 43 - list;
    EXPECT_FLOAT_EQ(window_->status_scroll(), bottom);
    // An append without the count shows the row but does not scroll.
    add(1, false);
    EXPECT_FLOAT_EQ(window_->status_scroll(), bottom);
    // The wheel scrolls away; the next line brings the list back down.
    SendMessageW(window_->handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(px(500), px(400)));
    EXPECT_FLOAT_EQ(window_->status_scroll(), bottom - 3 * 18);
    add(1, true);
    EXPECT_FLOAT_EQ(window_->status_scroll(), 18.0f * 45 - list);
}

// The status list's scroll bars under the pointer, as the host's list has
// them: the handle follows a drag from where it was taken, a press on the
// track beside it centres it on the pointer first, and a bar shows while it
// is pressed or under the pointer, in the darker colour while pressed.
TEST_F(Win32Window, TheStatusListsScrollBarsFollowThePointer) {
    window_->set_current_page(WizardPage::Installation);
    auto lines = window_->make_line_list();
    window_->set_log_lines(lines);
    for (int i = 0; i < 3; ++i) {
        lines->append(fmt::format("Downloading file {}...", i));
    }
    window_->set_log_line_count(3);
    settle();
    const HWND w = window_->handle();
    const Rect list = window_->pages().installation.list;
    const auto mouse = [&](UINT message, double x, double y) {
        SendMessageW(w, message, message == WM_LBUTTONDOWN ? MK_LBUTTON : 0, MAKELPARAM(px(x), px(y)));
    };
    // While the lines fit there are no bars, and a press where one would be scrolls nothing.
    EXPECT_FALSE(window_->scroll_bar(true).has_value());
    EXPECT_FALSE(window_->scroll_bar(false).has_value());
    mouse(WM_LBUTTONDOWN, list.right() - 5, list.y + list.height / 2);
    EXPECT_NE(GetCapture(), w);
    mouse(WM_LBUTTONUP, list.right() - 5, list.y + list.height / 2);

    for (int i = 3; i < 60; ++i) {
        lines->append(fmt::format("Downloading file {}...", i));
    }
    lines->append("Verifying " + std::string(200, 'x') + ".txt...");
    window_->set_log_line_count(static_cast<int>(lines->size()));
    settle();
    const float bottom = 18.0f * static_cast<float>(lines->size()) - list.height;
    ASSERT_FLOAT_EQ(window_->status_scroll(), bottom);

    for (const bool vertical : {true, false}) {
        SCOPED_TRACE(vertical ? "vertical" : "horizontal");
        const auto bar = [&] { return *window_->scroll_bar(vertical); };
        const auto scrolled = [&] { return vertical ? window_->status_scroll() : window_->status_scroll_x(); };
        const auto start_of = [&](const Rect& r) { return vertical ? r.y : r.x; };
        const auto length_of = [&](const Rect& r) { return vertical ? r.height : r.width; };
        // A point on the bar at `along` down (or across) the list.
        const auto on_bar = [&](float along) {
            const Rect area = bar().area;
            return vertical ? std::pair{area.x + area.width / 2, along} : std::pair{along, area.y + area.height / 2};
        };
        const auto press = [&](UINT message, float along) {
            const auto [x, y] = on_bar(along);
            mouse(message, x, y);
        };
        ASSERT_TRUE(window_->scroll_bar(vertical).has_value());
        const float length = length_of(bar().handle);
        const float tolerance = 1.0f / scale();
        const float middle = start_of(list) + length_of(list) / 2;

        // Taken in its middle, the handle moves with the pointer, without a jump.
        const float before = scrolled();
        press(WM_LBUTTONDOWN, start_of(bar().handle) + length / 2);
        EXPECT_EQ(GetCapture(), w);
        EXPECT_NEAR(scrolled(), before, 0.01f);
        // Past the ends, the list stops at its last and its first line.
        press(WM_MOUSEMOVE, start_of(list) + length_of(list) + 500);
        const float most = scrolled();
        if (vertical) {
            EXPECT_FLOAT_EQ(most, bottom);
        } else {
            EXPECT_GT(most, 0.0f);
        }
        press(WM_MOUSEMOVE, start_of(list) - 500);
        EXPECT_EQ(scrolled(), 0.0f);
        press(WM_MOUSEMOVE, middle);
        EXPECT_NEAR(start_of(bar().handle) + length / 2, middle, tolerance);
        // Half way along the bar is half way through the lines (give or take
        // the pointer's whole pixels over the handle's free run).
        EXPECT_NEAR(scrolled(), most / 2, most * tolerance / (length_of(list) - 4 - length));
        settle();
        const auto [mx, my] = on_bar(middle);
        const Pixel pressed = pixel_of(*at(mx, my));
        press(WM_LBUTTONUP, middle);
        EXPECT_NE(GetCapture(), w);
        const float released = scrolled();
        press(WM_MOUSEMOVE, middle + 40);
        EXPECT_EQ(scrolled(), released) << "released, the list stays";

        // A press on the track beside the handle centres it on the pointer.
        const float target = start_of(list) + length / 2 + 8;
        ASSERT_LT(target, start_of(bar().handle));
        press(WM_LBUTTONDOWN, target);
        EXPECT_LT(scrolled(), released);
        EXPECT_NEAR(start_of(bar().handle) + length / 2, target, tolerance);
        press(WM_LBUTTONUP, target);

        // Under the pointer the bar stays in the handle's colour at rest; pressed it was darker.
        settle();
        const auto [hx, hy] = on_bar(target);
        const Pixel rest = pixel_of(*at(hx, hy));
        EXPECT_GT(rest.r, pressed.r + 40) << "pressed " << pressed.r << ", at rest " << rest.r;
        // Away from the bar it fades out, and comes back under the pointer.
        mouse(WM_MOUSEMOVE, list.x + list.width / 2, list.y + list.height / 2);
        settle();
        EXPECT_LT(pixel_of(*at(hx, hy)).r, rest.r - 40) << "faded out";
        press(WM_MOUSEMOVE, target);
        settle();
        EXPECT_TRUE(looks_like(at(hx, hy), rest)) << "shown again";
        mouse(WM_MOUSEMOVE, list.x + list.width / 2, list.y + list.height / 2);
    }
}

// A worker's posts as an installation sends them, a few milliseconds apart:
// the window must still get to paint while they keep coming, or the screen
// shows the page from before the installation until its end.
TEST_F(Win32Window, TheWindowPaintsWhileAWorkersPostsKeepComing) {
    window_->set_current_page(WizardPage::Installation);
    settle();
    constexpr int POSTS = 300;
    int handled = 0;
    static int paints_during_posts = 0;
    static HWND painted = nullptr;
    static const int* handled_now = nullptr;
    paints_during_posts = 0;
    painted = window_->handle();
    handled_now = &handled;
    const HHOOK hook = SetWindowsHookExW(
        WH_GETMESSAGE,
        [](int code, WPARAM remove, LPARAM lparam) -> LRESULT {
            const auto* message = reinterpret_cast<const MSG*>(lparam);
            if (code == HC_ACTION && remove == PM_REMOVE && message->message == WM_PAINT && message->hwnd == painted &&
                *handled_now > 0 && *handled_now < POSTS) {
                ++paints_during_posts;
            }
            return CallNextHookEx(nullptr, code, remove, lparam);
        },
        nullptr, GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    const PostToUi post = toolkit_.poster();
    std::thread worker([&] {
        for (int i = 0; i < POSTS; ++i) {
            post([&, i] {
                window_->set_install_progress(static_cast<float>(i % 100));
                ++handled;
            });
            ::Sleep(2);  // the pace of the posts, not a wait for anything
        }
    });
    const bool all_handled = pump_until([&] { return handled == POSTS; }, std::chrono::seconds(120));
    worker.join();
    UnhookWindowsHookEx(hook);
    ASSERT_TRUE(all_handled);
    EXPECT_GT(paints_during_posts, 0) << "no paint until the last post";
}

TEST_F(Win32Window, TheProgressBarShowsTheClampedFraction) {
    window_->set_current_page(WizardPage::Installation);
    const Rect track = window_->pages().installation.track;
    const Pixel panel = opaque(T.palette.panel);
    const auto middle_of = [&](double x) { return at(x, track.y + track.height / 2); };
    for (const auto& [value, filled] : {std::pair{1.5f, true}, std::pair{-1.0f, false}, std::pair{0.5f, true}}) {
        SCOPED_TRACE(value);
        window_->set_install_progress(value);
        settle();
        EXPECT_TRUE(looks_like(middle_of(track.x + 6), filled ? opaque(T.palette.text_primary) : over(T.palette.track, panel)));
    }
    // Half: white up to the middle, the track after it.
    EXPECT_TRUE(looks_like(middle_of(track.x + track.width / 2 - 4), opaque(T.palette.text_primary)));
    EXPECT_TRUE(looks_like(middle_of(track.x + track.width / 2 + 4), over(T.palette.track, panel)));
}

TEST_F(Win32Window, TheFinishPageOffersTheLaunchOnlyAfterASuccess) {
    window_->set_install_finished(true);
    window_->set_current_page(WizardPage::Finish);
    settle();
    const HWND launch = window_->control(Control::Launch);
    EXPECT_EQ(IsWindowVisible(launch), 0) << "after a failure";
    window_->set_install_succeeded(true);
    settle();
    EXPECT_NE(IsWindowVisible(launch), 0);
    EXPECT_EQ(text_of(launch), "Launch Fenwix");
    const float with_note = window_->pages().finish.card.height;
    click(Control::Launch);
    EXPECT_FALSE(window_->launch_after_install());
    EXPECT_LT(window_->pages().finish.card.height, with_note) << "the permissions note went";
    click(Control::Launch);
    EXPECT_TRUE(window_->launch_after_install());
    EXPECT_EQ(window_->pages().finish.card.height, with_note);
}

// ------------------------------------------------ what a screen reader reads

// One element as Active Accessibility gives it, with its depth in the tree.
struct ReadElement {
    long role = 0;
    std::string name;
    std::string description;
    std::string value;
    long state = 0;
    int depth = 0;
};

std::string read_text(IAccessible* element, HRESULT (STDMETHODCALLTYPE IAccessible::*get)(VARIANT, BSTR*)) {
    VARIANT self{};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR text = nullptr;
    if (FAILED((element->*get)(self, &text)) || text == nullptr) {
        return {};
    }
    std::string result = platform::win32::to_utf8(std::wstring_view(text, SysStringLen(text)));
    SysFreeString(text);
    return result;
}

ReadElement read_element(IAccessible* element, int depth) {
    VARIANT self{};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    ReadElement read;
    read.depth = depth;
    VARIANT role{};
    VARIANT state{};
    EXPECT_EQ(element->get_accRole(self, &role), S_OK);
    EXPECT_EQ(element->get_accState(self, &state), S_OK);
    read.role = role.vt == VT_I4 ? role.lVal : -1;
    read.state = state.vt == VT_I4 ? state.lVal : 0;
    read.name = read_text(element, &IAccessible::get_accName);
    read.description = read_text(element, &IAccessible::get_accDescription);
    read.value = read_text(element, &IAccessible::get_accValue);
    return read;
}

// The elements below `element`, depth first, as a screen reader walks them;
// every child names its parent as its parent.
void walk(IAccessible* element, int depth, std::vector<ReadElement>& out) {
    long count = 0;
    ASSERT_EQ(element->get_accChildCount(&count), S_OK);
    if (count == 0) {
        return;
    }
    std::vector<VARIANT> children(static_cast<std::size_t>(count));
    long obtained = 0;
    ASSERT_TRUE(SUCCEEDED(AccessibleChildren(element, 0, count, children.data(), &obtained)));
    ASSERT_EQ(obtained, count);
    const ReadElement parent = read_element(element, depth - 1);
    for (VARIANT& entry : children) {
        if (entry.vt != VT_DISPATCH || entry.pdispVal == nullptr) {
            ADD_FAILURE() << "a child without an object of its own, variant type " << entry.vt;
            VariantClear(&entry);
            continue;
        }
        IAccessible* child = nullptr;
        ASSERT_EQ(entry.pdispVal->QueryInterface(__uuidof(IAccessible), reinterpret_cast<void**>(&child)), S_OK);
        out.push_back(read_element(child, depth));
        IDispatch* up = nullptr;
        IAccessible* up_element = nullptr;
        if (child->get_accParent(&up) == S_OK && up != nullptr &&
            SUCCEEDED(up->QueryInterface(__uuidof(IAccessible), reinterpret_cast<void**>(&up_element)))) {
            const ReadElement above = read_element(up_element, depth - 1);
            EXPECT_TRUE(above.role == parent.role && above.name == parent.name) << out.back().name << " names another parent";
            up_element->Release();
        } else {
            ADD_FAILURE() << out.back().name << " has no parent";
        }
        if (up != nullptr) {
            up->Release();
        }
        walk(child, depth + 1, out);
        child->Release();
        VariantClear(&entry);
    }
}

IAccessible* object_of(HWND window) {
    IAccessible* object = nullptr;
    if (FAILED(AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                          reinterpret_cast<void**>(&object)))) {
        return nullptr;
    }
    return object;
}

long msaa_role(test::AccessibleRole role) {
    using enum test::AccessibleRole;
    switch (role) {
    case Button: return ROLE_SYSTEM_PUSHBUTTON;
    case CheckBox: return ROLE_SYSTEM_CHECKBUTTON;
    case EditableText: return ROLE_SYSTEM_TEXT;
    case StaticText: return ROLE_SYSTEM_STATICTEXT;
    case List: return ROLE_SYSTEM_LIST;
    case ListItem: return ROLE_SYSTEM_LISTITEM;
    case ProgressBar: return ROLE_SYSTEM_PROGRESSBAR;
    case Grouping: return ROLE_SYSTEM_GROUPING;
    }
    return -1;
}

class Win32WindowRead : public Win32Window {
protected:
    void SetUp() override {
        Win32Window::SetUp();
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    }
    void TearDown() override { CoUninitialize(); }

    std::vector<ReadElement> read_tree() {
        std::vector<ReadElement> elements;
        IAccessible* root = object_of(window_->handle());
        if (root == nullptr) {
            ADD_FAILURE() << "the window serves no Active Accessibility object";
            return elements;
        }
        const ReadElement self = read_element(root, 0);
        EXPECT_EQ(self.role, ROLE_SYSTEM_CLIENT);
        EXPECT_EQ(self.name, "Fenwix Installer");
        walk(root, 1, elements);
        root->Release();
        return elements;
    }
    void go_to(const test::ExpectedPage& page) {
        if (page.finished) {
            window_->set_install_finished(true);
            window_->set_install_succeeded(true);
        }
        window_->set_current_page(page.page);
        settle();
    }
};

TEST_F(Win32WindowRead, EachPageReadsAsTheHostsTreeWithRoleNameAndState) {
    test::set_properties_to_read(*window_);
    // Where the focus is when each page opens.
    const char* const focused_on[] = {"Next", "Installation Folder", "Install", nullptr, "Finish"};
    // The boxes as the controls themselves answer: what Windows' own proxies read.
    const std::pair<const char*, Control> boxes[] = {{"Create a Desktop Shortcut", Control::DesktopShortcut},
                                                      {"Add Fenwix to Start Menu", Control::StartMenu},
                                                      {"Launch Fenwix", Control::Launch}};
    for (const test::ExpectedPage& page : test::expected_pages()) {
        SCOPED_TRACE(page.step);
        go_to(page);
        const std::vector<ReadElement> elements = read_tree();
        for (const ReadElement& e : elements) {
            EXPECT_FALSE(e.name.empty()) << "an element without a name, role " << e.role;
        }
        std::vector<test::ExpectedElement> expected = test::frame_elements();
        expected.insert(expected.end(), page.elements.begin(), page.elements.end());
        for (const test::ExpectedElement& want : expected) {
            SCOPED_TRACE(want.name);
            const auto found = std::ranges::find_if(
                elements, [&](const ReadElement& e) { return e.role == msaa_role(want.role) && e.name == want.name; });
            ASSERT_NE(found, elements.end()) << "missing";
            if (want.disabled) {
                EXPECT_EQ((found->state & STATE_SYSTEM_UNAVAILABLE) != 0, *want.disabled) << "unavailable";
            }
            if (want.checked) {
                EXPECT_EQ((found->state & STATE_SYSTEM_CHECKED) != 0, *want.checked) << "checked";
                const auto box = std::ranges::find_if(boxes, [&](const auto& b) { return std::string(b.first) == want.name; });
                ASSERT_NE(box, std::end(boxes));
                EXPECT_EQ(SendMessageW(window_->control(box->second), BM_GETCHECK, 0, 0),
                          *want.checked ? BST_CHECKED : BST_UNCHECKED);
            }
        }
        // The current step is the selected one, and the only one; only the open page is there.
        const auto selected = std::ranges::count_if(elements, [](const ReadElement& e) {
            return e.role == ROLE_SYSTEM_LISTITEM && (e.state & STATE_SYSTEM_SELECTED) != 0;
        });
        EXPECT_EQ(selected, 1);
        EXPECT_TRUE(std::ranges::any_of(elements, [&](const ReadElement& e) {
            return e.role == ROLE_SYSTEM_LISTITEM && e.name == page.step && (e.state & STATE_SYSTEM_SELECTED) != 0;
        }));
        EXPECT_EQ(std::ranges::count_if(elements, [](const ReadElement& e) { return e.role == ROLE_SYSTEM_GROUPING; }), 1);
        // One element has the focus, the one Windows gives it to.
        std::vector<std::string> focused;
        for (const ReadElement& e : elements) {
            if ((e.state & STATE_SYSTEM_FOCUSED) != 0) {
                focused.push_back(e.name);
            }
        }
        const char* focus = focused_on[static_cast<std::size_t>(page.page)];
        EXPECT_EQ(focused, focus ? std::vector<std::string>{focus} : std::vector<std::string>{});
    }
}

TEST_F(Win32WindowRead, AControlReadOnItsOwnIsTheSameElement) {
    // A screen reader told of the focus asks the focused control itself.
    struct Case {
        WizardPage page;
        Control control;
        long role;
        const char* name;
    };
    const Case cases[] = {{WizardPage::Welcome, Control::DesktopShortcut, ROLE_SYSTEM_CHECKBUTTON, "Create a Desktop Shortcut"},
                          {WizardPage::Welcome, Control::Next, ROLE_SYSTEM_PUSHBUTTON, "Next"},
                          {WizardPage::Location, Control::Folder, ROLE_SYSTEM_TEXT, "Installation Folder"},
                          {WizardPage::Location, Control::Browse, ROLE_SYSTEM_PUSHBUTTON, "Browse..."}};
    window_->set_install_path("C:\\Users\\Zoë\\Fenwix");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window_->set_current_page(c.page);
        settle();
        IAccessible* object = object_of(window_->control(c.control));
        ASSERT_NE(object, nullptr);
        const ReadElement read = read_element(object, 0);
        EXPECT_EQ(read.role, c.role);
        EXPECT_EQ(read.name, c.name);
        if (c.control == Control::Folder) {
            EXPECT_EQ(read.value, "C:\\Users\\Zoë\\Fenwix");
            EXPECT_TRUE(read.description.starts_with("Fenwix and its components")) << read.description;
            EXPECT_NE(read.state & STATE_SYSTEM_FOCUSED, 0) << "the Location page opens in the field";
        }
        object->Release();
    }
}

TEST_F(Win32WindowRead, TheDefaultActionClicksAndNothingOnAnUnavailableControl) {
    int nexts = 0;
    int backs = 0;
    window_->on_next_clicked([&] { ++nexts; });
    window_->on_back_clicked([&] { ++backs; });
    const auto act = [&](Control which) {
        IAccessible* object = object_of(window_->control(which));
        EXPECT_NE(object, nullptr);
        if (object == nullptr) {
            return E_FAIL;
        }
        VARIANT self{};
        self.vt = VT_I4;
        self.lVal = CHILDID_SELF;
        const HRESULT result = object->accDoDefaultAction(self);
        object->Release();
        pump_waiting();
        settle();
        return result;
    };
    EXPECT_EQ(act(Control::StartMenu), S_OK);
    EXPECT_FALSE(window_->add_to_start_menu());
    EXPECT_EQ(act(Control::Next), S_OK);
    EXPECT_EQ(nexts, 1);
    act(Control::Back);
    EXPECT_EQ(backs, 0) << "Back is unavailable on the Welcome page";
    window_->set_desktop_shortcut_unavailable(true);
    settle();
    act(Control::DesktopShortcut);
    EXPECT_TRUE(window_->create_desktop_shortcut()) << "an unavailable option changed";

    // The check box messages set and read the same property.
    SendMessageW(window_->control(Control::StartMenu), BM_SETCHECK, BST_CHECKED, 0);
    EXPECT_TRUE(window_->add_to_start_menu());
    EXPECT_EQ(SendMessageW(window_->control(Control::StartMenu), BM_GETCHECK, 0, 0), BST_CHECKED);
}

TEST_F(Win32WindowRead, AnObjectKeptAfterItsElementWentAnswersThatItIsGone) {
    IAccessible* box = object_of(window_->control(Control::StartMenu));
    IAccessible* root = object_of(window_->handle());
    ASSERT_NE(box, nullptr);
    ASSERT_NE(root, nullptr);
    VARIANT self{};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR name = nullptr;
    // The box is not on the Location page: it reads as nothing else.
    window_->set_current_page(WizardPage::Location);
    settle();
    EXPECT_EQ(box->get_accName(self, &name), CO_E_OBJNOTCONNECTED);
    EXPECT_EQ(name, nullptr);
    window_->set_current_page(WizardPage::Welcome);
    settle();
    EXPECT_EQ(box->get_accName(self, &name), S_OK);
    SysFreeString(name);
    // The window gone, its objects still answer, and only that.
    window_.reset();
    long count = -1;
    EXPECT_EQ(root->get_accChildCount(&count), CO_E_OBJNOTCONNECTED);
    EXPECT_EQ(box->get_accName(self, &name), CO_E_OBJNOTCONNECTED);
    box->Release();
    root->Release();
}

// The start-up: the first window of a toolkit takes what the toolkit read
// for its painter meanwhile, and it opens as it will stay.
TEST(Win32WindowStart, OpensSettledAndItsFirstPaintIsTheSettledPicture) {
    Win32Toolkit toolkit;
    auto created = Win32InstallerWindow::create(toolkit);
    ASSERT_TRUE(created.has_value()) << created.error();
    const auto& window = *created;
    EXPECT_FALSE(window->animating()) << "nothing fades in from the state the window is made in";
    ASSERT_TRUE(window->show().has_value());
    EXPECT_FALSE(window->animating()) << "the paint of show() drew the settled picture";
}

TEST(Win32WindowStart, TheToolkitReadsTheFontsAndEveryPictureOnceForTheFirstPainter) {
    Win32Toolkit toolkit;
    PainterPreparation::Read read = toolkit.take_painter_preparation();
    EXPECT_TRUE(read.write_factory);
    EXPECT_TRUE(read.fonts);
    for (std::size_t i = 0; i < PICTURE_COUNT; ++i) {
        ASSERT_TRUE(read.pictures[i].has_value()) << "picture " << i;
        const auto& picture = *read.pictures[i];
        EXPECT_EQ(picture.width, 64u) << "picture " << i;
        EXPECT_EQ(picture.height, 64u) << "picture " << i;
        EXPECT_EQ(picture.pixels.size(), std::size_t{64} * 64 * 4) << "picture " << i;
        EXPECT_TRUE(std::ranges::any_of(picture.pixels, [](BYTE b) { return b != 0; })) << "picture " << i;
    }
    const PainterPreparation::Read again = toolkit.take_painter_preparation();
    EXPECT_FALSE(again.fonts);
    EXPECT_FALSE(again.pictures[0].has_value());
}

TEST(Win32WindowStart, TheFirstWindowDrawsAsOneThatReadItsFontsAndPicturesItself) {
    Win32Toolkit toolkit;
    auto prepared = Win32InstallerWindow::create(toolkit);  // takes the toolkit's preparation
    ASSERT_TRUE(prepared.has_value()) << prepared.error();
    auto itself = Win32InstallerWindow::create(toolkit);  // finds it taken
    ASSERT_TRUE(itself.has_value()) << itself.error();
    const PhysicalSize size = (*prepared)->physical_size();
    ASSERT_EQ(size, (*itself)->physical_size());
    const int width = static_cast<int>(size.width);
    const int height = static_cast<int>(size.height);
    int differing = 0;
    std::set<std::uint32_t> colours;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const auto a = (*prepared)->pixel(x, y);
            ASSERT_TRUE(a.has_value()) << x << "," << y;
            colours.insert(*a);
            if (a != (*itself)->pixel(x, y)) {
                ++differing;
            }
        }
    }
    EXPECT_EQ(differing, 0) << "of " << width << "x" << height;
    EXPECT_GT(colours.size(), 50u) << "a picture with its frame, text and logo drawn";
}

}  // namespace
}  // namespace fenwix::ui::win32

namespace fenwix::ui::win32 {
namespace {

// The field's first character, in the window's client pixels.
int first_character_x(HWND window, HWND field) {
    const LRESULT at = SendMessageW(field, EM_POSFROMCHAR, 0, 0);
    POINT p{static_cast<short>(LOWORD(at)), 0};
    MapWindowPoints(field, window, &p, 1);
    return p.x;
}

// The controller rewrites the field (Reset, a picked folder, Next adding the
// product folder): the text stays where the first write put it.
TEST_F(Win32Window, TheFieldsTextStaysPutWhenTheControllerRewritesIt) {
    window_->set_current_page(WizardPage::Location);
    window_->set_install_path("C:\\one");
    settle();
    const HWND field = window_->control(Control::Folder);
    const int first = first_character_x(window_->handle(), field);
    const RECT place = client_rect_of(field);
    for (const char* path : {"C:\\two", "C:\\three\\Fenwix", "D:\\", "C:\\one"}) {
        window_->set_install_path(path);
        settle();
        EXPECT_EQ(first_character_x(window_->handle(), field), first) << path;
        EXPECT_EQ(client_rect_of(field).left, place.left) << path;
    }
}

// Two quick clicks on an option row are two clicks, as on the host's window.
TEST_F(Win32Window, ADoubleClickOnAnOptionRowTogglesItTwice) {
    const HWND row = window_->control(Control::StartMenu);
    RECT r{};
    GetClientRect(row, &r);
    const LPARAM middle = MAKELPARAM(r.right / 2, r.bottom / 2);
    for (UINT message : {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}) {
        PostMessageW(row, message, message == WM_LBUTTONUP ? 0 : MK_LBUTTON, middle);
    }
    pump_waiting();
    settle();
    EXPECT_TRUE(window_->add_to_start_menu()) << "toggled once only: the second click was lost";
}

// Another window comes to the front and goes (the folder picker, Alt+Tab):
// the keyboard is back where it was, not on the window itself.
TEST_F(Win32Window, FocusComesBackToItsControlWhenTheWindowIsActiveAgain) {
    for (const WizardPage page : {WizardPage::Welcome, WizardPage::Location}) {
        window_->set_current_page(page);
        settle();
        const HWND had = GetFocus();
        ASSERT_NE(had, window_->handle());
        const HWND other = CreateWindowExW(0, L"STATIC", L"other", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr,
                                           nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(other, nullptr);
        SetForegroundWindow(other);
        SetActiveWindow(other);
        ASSERT_TRUE(pump_until([&] { return GetActiveWindow() == other; }));
        DestroyWindow(other);
        SetForegroundWindow(window_->handle());
        SetActiveWindow(window_->handle());
        ASSERT_TRUE(pump_until([&] { return GetActiveWindow() == window_->handle(); }));
        settle();
        EXPECT_EQ(GetFocus(), had) << "page " << static_cast<int>(page) << ": focus is on "
                                   << (GetFocus() == window_->handle() ? "the window itself" : "another window");
    }
}

// The window grows once the lines have stopped coming: the newest line stays
// at the list's bottom and the handle inside its track.
TEST_F(Win32Window, GrowingTheWindowKeepsTheStatusListInItsRange) {
    window_->set_current_page(WizardPage::Installation);
    auto lines = window_->make_line_list();
    window_->set_log_lines(lines);
    for (int i = 0; i < 60; ++i) {
        lines->append(fmt::format("Downloading file {}...", i));
    }
    window_->set_log_line_count(60);
    window_->set_install_finished(true);
    settle();
    window_->set_logical_size(static_cast<float>(WINDOW_WIDTH), static_cast<float>(WINDOW_HEIGHT) + 300);
    settle();
    const Rect list = window_->pages().installation.list;
    const float row = static_cast<float>(T.sizes.status_row_height);
    EXPECT_LE(window_->status_scroll(), std::max(0.0f, row * 60 - list.height));
    if (const auto bar = window_->scroll_bar(true)) {
        EXPECT_LE(bar->handle.bottom(), list.bottom()) << "the handle is drawn below its track";
    }
}

}  // namespace
}  // namespace fenwix::ui::win32
