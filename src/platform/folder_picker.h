#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace fenwix::platform {

// The system's own folder picker, with the given title, no owner window and no
// starting folder. It blocks the calling thread until the user answers, so it
// is meant for a worker: the window stays responsive meanwhile. Returns the
// chosen folder, or nothing when the user cancelled or no picker could be
// shown. Only systems with a picker of their own have this (the Windows
// layer); the host's window borrows its toolkit's dialog instead.
std::optional<std::string> pick_folder(std::string_view title);

}  // namespace fenwix::platform
