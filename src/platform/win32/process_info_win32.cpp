#include <windows.h>

#include <string>

#include "platform/process_info.h"
#include "platform/win32/wide_text.h"

namespace fenwix::platform {

std::optional<std::filesystem::path> executable_path() {
    // The path may be longer than MAX_PATH; a buffer that was too small comes
    // back filled to its end, so the call is repeated with a larger one.
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) {
            return std::nullopt;
        }
        if (length < buffer.size()) {
            buffer.resize(length);
            return std::filesystem::path(win32::without_extended_prefix(std::move(buffer)));
        }
        if (buffer.size() >= 65536) {
            return std::nullopt;
        }
        buffer.resize(buffer.size() * 2);
    }
}

unsigned long current_process_id() { return GetCurrentProcessId(); }

}  // namespace fenwix::platform
