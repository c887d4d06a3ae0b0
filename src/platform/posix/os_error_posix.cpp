#include <cerrno>
#include <cstring>

#include "platform/os_error.h"

namespace fenwix::platform {

OsError os_error_from_code(int code) {
    char buffer[256] = {};
    // GNU strerror_r may return a static string instead of filling the buffer.
    const char* message = strerror_r(code, buffer, sizeof buffer);
    return OsError{code, message != nullptr ? message : "Unknown error"};
}

OsError last_os_error() { return os_error_from_code(errno); }

bool is_disk_full(const OsError& error) { return error.code == ENOSPC; }

}  // namespace fenwix::platform
