#pragma once

namespace fenwix::platform {

// Ends the process at once: no unwinding, no destructors, no exit handlers.
[[noreturn]] void fail_fast();

// Ends the process at once with the given exit code, without clean-up.
[[noreturn]] void exit_immediately(int code);

}  // namespace fenwix::platform
