#pragma once

// The rename's retry, open to tests so that they can count the pauses instead
// of timing them.

#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>

#include "platform/os_error.h"

namespace fenwix::platform::win32 {

// A virus scanner or the search indexer often opens a file that was just
// written, for a moment and without delete sharing; a rename over it, or an
// open for writing to flush it, then fails with a sharing violation or access
// denied although nothing is wrong.
// Those two errors are retried after each of these pauses, about one second in
// all; any other error is returned at once.
inline constexpr int RENAME_RETRY_PAUSES = 20;
inline constexpr std::chrono::milliseconds RENAME_RETRY_PAUSE{50};

using Pause = std::function<void(std::chrono::milliseconds)>;

std::expected<void, OsError> rename_replacing_with_pauses(const std::filesystem::path& from,
                                                          const std::filesystem::path& to, const Pause& pause);

}  // namespace fenwix::platform::win32
