#include "installer/download_progress.h"

#include <algorithm>

namespace fenwix {

void on_download_progress(DownloadProgress& progress, std::uint64_t bytes_so_far, std::uint64_t content_length) {
    const auto now = progress.now();
    if (now - progress.last_report < std::chrono::milliseconds(100)) {
        return;
    }
    progress.last_report = now;

    double value = 0.0;
    if (progress.total_bytes != 0) {
        value = static_cast<double>(progress.done_bytes + bytes_so_far) / static_cast<double>(progress.total_bytes);
    } else {
        const double share =
            content_length != 0
                ? std::min(static_cast<double>(bytes_so_far) / static_cast<double>(content_length), 1.0)
                : 0.0;
        value = (static_cast<double>(progress.file_index) + share) /
                static_cast<double>(std::max<std::size_t>(progress.file_count, 1));
    }
    progress.shown = std::max(progress.shown, static_cast<float>(std::clamp(value, 0.0, 1.0)));
    if (progress.reporter != nullptr) {
        progress.reporter->report_fraction(progress.shown);
    }
}

}  // namespace fenwix
