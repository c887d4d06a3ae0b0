#pragma once

#include <windows.h>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "installer/ui_toolkit.h"
#include "ui/win32/painter.h"

namespace fenwix::ui::win32 {

// The closures that workers post to the UI thread. They wait here, in the
// order they were posted whatever thread posted them, and one message to a
// message-only window tells the UI thread to run what is waiting: a burst of
// posts costs one message, and no closure can be lost to a full message
// queue. Once the event loop has ended the queue is closed, and what waits
// in it or is posted later is destroyed unrun.
class PostQueue {
public:
    void post(std::function<void()> closure);

    // Runs what is waiting, on the UI thread.
    void run_waiting();

    // Opens the queue towards `target`, which receives the wake-up message.
    void open(HWND target);
    // Closes it and destroys what waits unrun; later posts are dropped.
    void close();

private:
    std::mutex mutex_;
    HWND target_ = nullptr;
    bool open_ = false;
    bool woken_ = false;
    std::deque<std::function<void()>> waiting_;
};

// The window's own messages on the message-only window.
inline constexpr UINT WM_FENWIX_RUN_POSTS = WM_APP + 1;
inline constexpr UINT WM_FENWIX_QUIT = WM_APP + 2;

// The UI toolkit drawn with Windows' own means. The thread that makes it is
// the UI thread: its windows belong to it and its event loop runs there.
class Win32Toolkit final : public UiToolkit {
public:
    Win32Toolkit();
    ~Win32Toolkit() override;
    Win32Toolkit(const Win32Toolkit&) = delete;
    Win32Toolkit& operator=(const Win32Toolkit&) = delete;

    std::expected<std::shared_ptr<InstallerWindow>, std::string> create_window() override;
    std::expected<void, std::string> run_event_loop() override;
    void quit_event_loop() override;
    PostToUi poster() override;
    DisplayList display_list() override;
    void choose_folder(std::string title, FolderChoice choice) override;

    // What the loop asks before it dispatches a message: a window that
    // handles it itself (its keyboard navigation) returns true.
    using MessageFilter = std::function<bool(MSG&)>;
    void set_message_filter(MessageFilter filter) { filter_ = std::move(filter); }

    // What the first window's painter needs from the system, read since the
    // toolkit was made; empty for later windows.
    PainterPreparation::Read take_painter_preparation() { return preparation_.take(); }

    // What the loop does with each message it takes: the window's own
    // handling first (its keys), then Windows'.
    void dispatch(MSG& message);

private:
    static LRESULT CALLBACK post_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

    // First: it reads while the first window waits for the window system.
    PainterPreparation preparation_;
    std::shared_ptr<PostQueue> queue_ = std::make_shared<PostQueue>();
    HWND post_window_ = nullptr;
    DWORD ui_thread_ = 0;
    bool loop_ended_ = false;
    MessageFilter filter_;
};

// Every display as the system reports it, in physical pixels (the process is
// per-monitor DPI aware), with the primary flag.
std::expected<std::vector<Display>, std::string> enumerate_displays();

// Makes the process per-monitor DPI aware (version 2), unless its manifest
// did so already or the system has no such mode.
void become_dpi_aware();

}  // namespace fenwix::ui::win32
