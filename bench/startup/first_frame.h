#pragma once

#include <QQuickWindow>

#include <cstdio>
#include <ctime>
#include <unistd.h>

// Prints the monotonic clock in nanoseconds once the window's first frame is
// on screen, then ends the process at once: nothing after that frame counts.
inline void report_first_frame(QQuickWindow* window) {
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [] {
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            std::printf("%lld\n", static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec);
            std::fflush(stdout);
            _exit(0);
        },
        Qt::DirectConnection);
}
