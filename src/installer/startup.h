#pragma once

#include <string_view>

#include "installer/ui_toolkit.h"
#include "installer/wizard_controller.h"

namespace fenwix {

// The start-up after the log is open: creates and prepares the window, starts
// the summary prefetch, connects the controller, shows the window and runs the
// event loop. Returns the exit code of a normal end (0); a window that cannot be
// created, shown or run ends the process with exit code 1 instead.
int run_wizard(UiToolkit& toolkit, WizardServices services);

// The one fatal start-up error: logs the message built around the toolkit's
// text, shows it, and ends the process at once with exit code 1.
[[noreturn]] void fatal_startup_error(std::string_view toolkit_error);

}  // namespace fenwix
