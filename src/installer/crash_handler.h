#pragma once

#include <optional>
#include <source_location>
#include <string_view>

namespace fenwix {

// What counts as an unexpected failure in this program:
//  - a broken invariant raised through fenwix::panic(), which carries the
//    source location of the call;
//  - a C++ exception that escapes any thread, or anything else that reaches
//    std::terminate (a noexcept violation, a pure virtual call). The program
//    reports errors as values and throws nothing itself, so such an exception
//    comes from the standard library or a library's bug; its what() is the
//    message, and the record says "unknown location" since C++ keeps no throw
//    site.
// Hardware faults (invalid memory access) are not caught: no code can run
// safely after one, so they end the process the system's way.
//
// Each is logged as "PANIC at {location}: {message}", shown in the error
// dialog on the failing thread, and then the process ends at once, without
// unwinding (platform::fail_fast).

inline constexpr std::string_view DIALOG_CAPTION = "Fenwix";

// Installed by init_log_file: the panic handler and the terminate handler.
void install_crash_handler();

// Logs the failure and shows the dialog; the caller then ends the process.
// `where` is absent for failures that carry no location.
void crash_handler(const std::optional<std::source_location>& where, std::optional<std::string_view> payload);

// Shows the modal error box; returns when it is dismissed.
void show_error_dialog(std::string_view text);

// Logs the message at Error, adds the log's path and shows the dialog. The
// caller ends the process afterwards.
void report_fatal_error(std::string_view message);

// Who draws the error box. The window layer installs a real dialog while it has
// a display; without one (or with nullptr) the system's message box is used.
using ErrorDialog = void (*)(std::string_view caption, std::string_view text);
void set_error_dialog(ErrorDialog dialog);

}  // namespace fenwix
