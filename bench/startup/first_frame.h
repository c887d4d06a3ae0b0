#pragma once

#include <QQuickWindow>

#include <chrono>
#include <cstdio>
#include <cstdlib>

// Prints the wall clock in nanoseconds since the epoch once the window's first
// frame is on screen, then ends the process at once: nothing after that frame
// counts. The wall clock, because a Windows probe runs under Wine, whose
// monotonic clock does not count from the host's origin; the real time is the
// same on both sides.
inline void report_first_frame(QQuickWindow* window) {
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [] {
            const auto now = std::chrono::system_clock::now().time_since_epoch();
            std::printf("%lld\n", static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
            std::fflush(stdout);
            std::_Exit(0);
        },
        Qt::DirectConnection);
}
