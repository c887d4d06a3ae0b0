#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

#include <cstdint>

#include <fmt/format.h>

#include "platform/shell_launch.h"

namespace fenwix::platform {

std::expected<void, std::string> shell_launch_elevated(const std::filesystem::path& program,
                                                       const std::optional<std::filesystem::path>& working_folder) {
    // The shell may hand the request to COM objects (an extension, the
    // elevation prompt), so the thread needs COM. A thread that already has it
    // in another model keeps it; the call works there too.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    const std::wstring& file = program.native();
    const wchar_t* folder = working_folder ? working_folder->c_str() : nullptr;
    const HINSTANCE result = ShellExecuteW(nullptr, L"runas", file.c_str(), nullptr, folder, SW_SHOWNORMAL);
    if (SUCCEEDED(com)) {
        CoUninitialize();
    }
    // Not a real handle: a number above 32 for success, an error code otherwise.
    const auto code = reinterpret_cast<std::intptr_t>(result);
    if (code <= 32) {
        return std::unexpected(fmt::format("ShellExecuteW failed (code {})", code));
    }
    return {};
}

std::expected<void, std::string> shell_launch_held(const File& held, const std::filesystem::path& program,
                                                   const std::optional<std::filesystem::path>& working_folder) {
    // The shell returns only once the program's process exists (after the
    // elevation prompt), and the loader has mapped the image by then: the
    // caller's handle, which shares reading only, stays open until after
    // this returns.
    (void)held;
    return shell_launch_elevated(program, working_folder);
}

}  // namespace fenwix::platform
