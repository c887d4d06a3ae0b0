#pragma once

#include <QQuickWindow>

#include <chrono>
#include <cstdio>
#include <cstdlib>

// Prints the wall clock in nanoseconds since the epoch once the window's first
// frame is on screen, then ends the process at once: nothing after that frame
// counts. The wall clock, which startup_bench reads too when it starts the
// probe (a process's monotonic clock need not share another's origin).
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
