/*
 * Reports a panic through the installed handler, or on standard error while none is set, then ends
 * the process.
 */
#include "platform/panic.h"

#include <atomic>
#include <cstdio>

#include "platform/process_end.h"

namespace fenwix {
namespace {
std::atomic<PanicHandler> installed_handler{nullptr};
}

void set_panic_handler(PanicHandler handler) { installed_handler.store(handler); }

void panic(std::string_view message, const std::source_location& where) {
    if (PanicHandler handler = installed_handler.load(); handler != nullptr) {
        handler(where, message);
    } else {
        // The length is passed because a string_view need not end in a null character.
        std::fprintf(stderr, "PANIC at %s:%u:%u: %.*s\n", where.file_name(),
                     static_cast<unsigned>(where.line()), static_cast<unsigned>(where.column()),
                     static_cast<int>(message.size()), message.data());
    }
    // Reached even when the handler returns, since panic must not.
    platform::fail_fast();
}

}  // namespace fenwix
