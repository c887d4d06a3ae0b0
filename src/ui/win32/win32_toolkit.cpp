// Before <windows.h>: the registry's status names below it are macros there.
#include "installer/wizard_controller.h"

#include "ui/win32/win32_toolkit.h"

#include "platform/folder_picker.h"
#include "platform/os_error.h"
#include "ui/win32/win32_installer_window.h"
#include "ui/window_toolkit.h"

namespace fenwix::ui::win32 {

void PostQueue::post(std::function<void()> closure) {
    std::unique_lock lock(mutex_);
    if (!open_) {
        lock.unlock();
        return;  // destroyed here, outside the lock: its captures may post too
    }
    waiting_.push_back(std::move(closure));
    // One wake-up message until the UI thread takes the batch. When the
    // message cannot be posted the closure still waits, and the next post
    // tries again.
    if (!woken_) {
        woken_ = PostMessageW(target_, WM_FENWIX_RUN_POSTS, 0, 0) != 0;
    }
}

void PostQueue::run_waiting() {
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard lock(mutex_);
        batch.swap(waiting_);
        woken_ = false;
    }
    for (auto& closure : batch) {
        closure();
    }
}

void PostQueue::open(HWND target) {
    std::lock_guard lock(mutex_);
    target_ = target;
    open_ = true;
    if (!waiting_.empty() && !woken_) {
        woken_ = PostMessageW(target_, WM_FENWIX_RUN_POSTS, 0, 0) != 0;
    }
}

void PostQueue::close() {
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(mutex_);
        open_ = false;
        target_ = nullptr;
        dropped.swap(waiting_);
    }
}

void become_dpi_aware() {
    // Fails with access denied when the manifest has set the mode already.
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
}

namespace {

constexpr wchar_t POST_WINDOW_CLASS[] = L"FenwixPostTarget";

BOOL CALLBACK add_display(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    if (GetMonitorInfoW(monitor, &info) != 0) {
        const RECT& r = info.rcMonitor;
        reinterpret_cast<std::vector<Display>*>(data)->push_back(
            Display{static_cast<std::int32_t>(r.left), static_cast<std::int32_t>(r.top),
                    static_cast<std::uint32_t>(r.right - r.left), static_cast<std::uint32_t>(r.bottom - r.top),
                    (info.dwFlags & MONITORINFOF_PRIMARY) != 0});
    }
    return TRUE;
}

}  // namespace

std::expected<std::vector<Display>, std::string> enumerate_displays() {
    std::vector<Display> displays;
    if (EnumDisplayMonitors(nullptr, nullptr, &add_display, reinterpret_cast<LPARAM>(&displays)) == 0) {
        return std::unexpected("EnumDisplayMonitors failed: " + platform::last_os_error().text());
    }
    return displays;
}

LRESULT CALLBACK Win32Toolkit::post_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_FENWIX_RUN_POSTS) {
        if (auto* queue = reinterpret_cast<PostQueue*>(GetWindowLongPtrW(window, GWLP_USERDATA))) {
            queue->run_waiting();
        }
        return 0;
    }
    if (message == WM_FENWIX_QUIT) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

Win32Toolkit::Win32Toolkit() : ui_thread_(GetCurrentThreadId()) {
    become_dpi_aware();
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof(window_class);
    window_class.lpfnWndProc = &post_window_proc;
    window_class.hInstance = instance;
    window_class.lpszClassName = POST_WINDOW_CLASS;
    RegisterClassExW(&window_class);  // a second toolkit finds the class registered
    post_window_ = CreateWindowExW(0, POST_WINDOW_CLASS, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
    if (post_window_ != nullptr) {
        SetWindowLongPtrW(post_window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(queue_.get()));
        queue_->open(post_window_);
    }
}

Win32Toolkit::~Win32Toolkit() {
    queue_->close();
    if (post_window_ != nullptr) {
        DestroyWindow(post_window_);
    }
}

std::expected<std::shared_ptr<InstallerWindow>, std::string> Win32Toolkit::create_window() {
    if (post_window_ == nullptr) {
        return std::unexpected("the toolkit has no message window: " + platform::last_os_error().text());
    }
    auto window = Win32InstallerWindow::create(*this);
    if (!window) {
        return std::unexpected(window.error());
    }
    return std::shared_ptr<InstallerWindow>(std::move(*window));
}

std::expected<void, std::string> Win32Toolkit::run_event_loop() {
    if (post_window_ == nullptr || loop_ended_) {
        return std::unexpected(std::string("the event loop has no message window to run"));
    }
    MSG message{};
    for (;;) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) {
            break;
        }
        if (got == -1) {
            queue_->close();
            loop_ended_ = true;
            return std::unexpected("GetMessageW failed: " + platform::last_os_error().text());
        }
        dispatch(message);
    }
    // No loop will run them any more.
    queue_->close();
    loop_ended_ = true;
    return {};
}

void Win32Toolkit::dispatch(MSG& message) {
    if (filter_ && filter_(message)) {
        return;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
}

void Win32Toolkit::quit_event_loop() {
    if (GetCurrentThreadId() == ui_thread_) {
        PostQuitMessage(0);
    } else if (post_window_ != nullptr) {
        PostMessageW(post_window_, WM_FENWIX_QUIT, 0, 0);
    }
}

PostToUi Win32Toolkit::poster() {
    return [queue = queue_](std::function<void()> closure) { queue->post(std::move(closure)); };
}

DisplayList Win32Toolkit::display_list() { return &enumerate_displays; }

// The system's picker blocks its thread, so each click gets a worker of its
// own that shows it and hands the answer to the UI thread.
void Win32Toolkit::choose_folder(std::string title, FolderChoice choice) {
    start_detached_worker([title = std::move(title), post = poster(), choice = std::move(choice)] {
        const std::optional<std::string> chosen = platform::pick_folder(title);
        if (!chosen) {
            return;
        }
        post([apply = choice.apply, path = choice.picked(*chosen)] { apply(path); });
    });
}

}  // namespace fenwix::ui::win32

namespace fenwix::ui {

std::unique_ptr<UiToolkit> make_window_toolkit() { return std::make_unique<win32::Win32Toolkit>(); }

}  // namespace fenwix::ui
