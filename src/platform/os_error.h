#pragma once

#include <string>

namespace fenwix::platform {

// An operating-system error in the form users and logs read it:
// the system's own message followed by " (os error {code})".
struct OsError {
    int code = 0;
    std::string message;

    std::string text() const;
};

// The calling thread's last error (errno on POSIX, GetLastError on Windows).
OsError last_os_error();

OsError os_error_from_code(int code);

}  // namespace fenwix::platform
