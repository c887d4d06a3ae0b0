#include <windows.h>

#include <cstdlib>

#include "platform/process_end.h"

namespace fenwix::platform {

void fail_fast() {
    // Bypasses every exception handler and ends the process on the spot, with
    // a Windows Error Reporting record of the failure.
    RaiseFailFastException(nullptr, nullptr, 0);
    TerminateProcess(GetCurrentProcess(), 3);
    std::abort();
}

void exit_immediately(int code) {
    // Unlike ExitProcess, no DLL or runtime clean-up runs.
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(code));
    std::_Exit(code);
}

}  // namespace fenwix::platform
