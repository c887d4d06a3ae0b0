/*
 * Computes a download's time limit as a fixed allowance plus transfer time at the configured rate.
 */
#include "installer/sources/net_options.h"

#include <algorithm>

namespace fenwix::net {

std::chrono::milliseconds download_deadline(const NetOptions& options, std::uint64_t size) {
    // A rate of 0 counts as 1, avoiding division by zero.
    const std::uint64_t rate = std::max<std::uint64_t>(options.download_deadline_rate, 1);
    const auto limit = static_cast<std::uint64_t>(std::chrono::milliseconds::max().count() / 2);
    // In milliseconds without overflow: whole seconds first, saturating.
    const std::uint64_t seconds = size / rate;
    // At rate 1000, size 2500 gives 2000 + 500 = 2500 ms.
    const std::uint64_t transfer =
        seconds > limit / 1000 ? limit : seconds * 1000 + (size % rate) * 1000 / rate;
    return options.download_allowance + std::chrono::milliseconds(static_cast<std::int64_t>(std::min(transfer, limit)));
}

}  // namespace fenwix::net
