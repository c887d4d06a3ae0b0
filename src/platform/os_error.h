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

// Whether the error says the volume has no room left (ENOSPC; ERROR_DISK_FULL
// or ERROR_HANDLE_DISK_FULL on Windows): a local problem that no other
// download source can mend.
bool is_disk_full(const OsError& error);

}  // namespace fenwix::platform
