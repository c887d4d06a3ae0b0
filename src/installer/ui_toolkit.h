#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "installer/installer_window.h"
#include "integration/window_placement.h"

namespace fenwix {

// Queues a closure for the UI thread from any thread. The closure is dropped,
// unrun, when no event loop exists (any more). Cheap to copy; valid for the
// whole life of the process, so detached workers may keep one.
using PostToUi = std::function<void(std::function<void()>)>;

// The UI toolkit as start-up and the controller use it.
// What becomes of a folder the user picked, in two steps. `picked` runs where
// the answer arrives (on Windows the picker's own worker, on the host the UI
// thread), so what it records does not depend on the window still being
// there; it returns the path the window takes. `apply` then runs on the UI
// thread with that path.
struct FolderChoice {
    std::function<std::string(const std::string& chosen)> picked;
    std::function<void(const std::string& path)> apply;
};

class UiToolkit {
public:
    virtual ~UiToolkit() = default;

    // Creates the one wizard window; the error is the toolkit's own text.
    virtual std::expected<std::shared_ptr<InstallerWindow>, std::string> create_window() = 0;

    // Runs the UI event loop on the calling thread until quit is asked for.
    virtual std::expected<void, std::string> run_event_loop() = 0;
    virtual void quit_event_loop() = 0;

    virtual PostToUi poster() = 0;

    // The displays as the toolkit knows them, in physical pixels.
    virtual DisplayList display_list() = 0;

    // Shows the platform's folder picker without blocking the UI thread and
    // without an owner window. Each call opens a picker of its own; a
    // cancelled picker runs neither step of `choice`.
    virtual void choose_folder(std::string title, FolderChoice choice) = 0;
};

}  // namespace fenwix
