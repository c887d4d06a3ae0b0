#pragma once

#include <memory>

#include "installer/ui_toolkit.h"

namespace fenwix::ui {

// The toolkit of the window this build ships: on Windows the window drawn
// with Windows' own means (ui/win32), on the host the Qt Quick stand-in
// (ui/qt). Each folder defines it, and a program links exactly one of them.
std::unique_ptr<UiToolkit> make_window_toolkit();

}  // namespace fenwix::ui
