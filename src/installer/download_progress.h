#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "installer/install_reporter.h"

namespace fenwix {

// What the per-chunk progress callback reads: owned by the pipeline and lent
// to the download of one file at a time, all on the worker thread.
struct DownloadProgress {
    using Clock = std::chrono::steady_clock;

    Clock::time_point last_report{};
    std::uint64_t total_bytes = 0;  // sum of the plan's sizes; 0 when none is known
    std::uint64_t done_bytes = 0;   // sizes of the files verified so far
    std::size_t file_index = 0;
    std::size_t file_count = 0;
    InstallReporter* reporter = nullptr;
    std::function<Clock::time_point()> now = [] { return Clock::now(); };
    // The highest fraction posted so far: when a later source starts a file
    // again from its first byte, the bar waits there instead of going back.
    float shown = 0.0f;
};

// At most one fraction every 100 ms, by bytes when the total is known and by
// files otherwise, never below one already posted.
void on_download_progress(DownloadProgress& progress, std::uint64_t bytes_so_far, std::uint64_t content_length);

}  // namespace fenwix
