#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include "platform/process_end.h"

namespace fenwix::platform {

void fail_fast() {
    // SIGABRT with its default action: the process dies on the spot, as
    // __fastfail does on Windows, whatever handler a library installed.
    std::signal(SIGABRT, SIG_DFL);
    std::abort();
}

void exit_immediately(int code) { ::_exit(code); }

}  // namespace fenwix::platform
