#pragma once

#include <expected>

#include "platform/os_error.h"

namespace fenwix::platform {

// From now on the process loads a library named without a folder from the
// system folder only: never from the program's own folder (the Downloads
// folder for the setup program) nor the working folder. The programs call
// this first thing, before their first delay-loaded library loads; the
// libraries they import at start-up are known system libraries, which
// Windows always maps from the system folder.
//
// On the host the dynamic loader never looks beside the program, so there is
// nothing to change.
std::expected<void, OsError> load_libraries_from_system_folder_only();

}  // namespace fenwix::platform
