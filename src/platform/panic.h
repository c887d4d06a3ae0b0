#pragma once

#include <source_location>
#include <string_view>

namespace fenwix {

// A broken invariant: code that cannot go on raises it instead of handling it.
// The installed handler reports it; then the process ends without unwinding.
[[noreturn]] void panic(std::string_view message,
                        const std::source_location& where = std::source_location::current());

using PanicHandler = void (*)(const std::source_location& where, std::string_view message);

// Installed once at start-up by the crash handler.
void set_panic_handler(PanicHandler handler);

}  // namespace fenwix
