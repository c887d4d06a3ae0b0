#include <windows.h>

#include "platform/os_error.h"
#include "platform/win32/wide_text.h"

namespace fenwix::platform {

OsError os_error_from_code(int code) {
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        static_cast<DWORD>(code), 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
    std::string message;
    if (length > 0 && buffer != nullptr) {
        message = win32::to_utf8(std::wstring_view(buffer, length));
    }
    LocalFree(buffer);
    // System messages end with a line break, which has no place inside ours.
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' ')) {
        message.pop_back();
    }
    if (message.empty()) {
        message = "Unknown error";
    }
    return OsError{code, std::move(message)};
}

OsError last_os_error() { return os_error_from_code(static_cast<int>(GetLastError())); }

bool is_disk_full(const OsError& error) {
    return error.code == ERROR_DISK_FULL || error.code == ERROR_HANDLE_DISK_FULL;
}

}  // namespace fenwix::platform
