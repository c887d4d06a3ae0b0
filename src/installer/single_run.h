#pragma once

// One setup program at a time per user (platform/instance_guard.h): what the
// installer and the uninstaller tell the user when they do not start.

#include <string_view>

#include "platform/instance_guard.h"

namespace fenwix {

inline constexpr std::string_view SETUP_CAPTION = "Fenwix Setup";
inline constexpr std::string_view SETUP_ALREADY_RUNNING = "Fenwix Setup is already running.";
inline constexpr std::string_view UNINSTALLER_RUNNING =
    "The Fenwix uninstaller is running. Start Fenwix Setup again once it has finished.";
inline constexpr std::string_view SETUP_RUNNING_FOR_UNINSTALLER =
    "Fenwix Setup is running. Close it, then remove Fenwix again.";
inline constexpr std::string_view UNINSTALLER_ALREADY_RUNNING = "The Fenwix uninstaller is already running.";

// What the uninstaller says when `holder` keeps it from starting.
std::string_view uninstaller_refusal(platform::GuardHolder holder);

// The installer that does not start because `holder` runs: the running
// wizard comes to the front, or, where it cannot, a message box says so.
void tell_installer_refused(platform::GuardHolder holder);

}  // namespace fenwix
