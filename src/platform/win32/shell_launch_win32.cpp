#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

#include <cstdint>

#include <fmt/format.h>

#include "platform/shell_launch.h"

namespace fenwix::platform {
namespace {

// How long the held files stay held for a program that has not yet come to
// wait for input: a program that starts normally gets there within a second
// or two, and the user's click on Finish waits meanwhile.
constexpr DWORD START_UP_WAIT_MS = 10'000;
// The same for a program whose start-up cannot be watched (see below): its
// end, or this long.
constexpr DWORD UNWATCHED_WAIT_MS = 2'000;

// Returns once the started program is past its loader, as far as `process`
// lets us see it. A program that waits for input has run its own code, so its
// loader has resolved every import it makes at start-up.
void wait_past_start_up(HANDLE process) {
    if (WaitForInputIdle(process, START_UP_WAIT_MS) != WAIT_FAILED) {
        return;
    }
    // A program elevated by the prompt runs at a higher integrity level, and
    // the handle the shell passes on may lack the right that the idle wait
    // needs; a console program has no input to wait for. Its end still shows.
    WaitForSingleObject(process, UNWATCHED_WAIT_MS);
}

}  // namespace

std::expected<void, std::string> shell_launch_held(const File& held, const std::filesystem::path& program,
                                                   const std::optional<std::filesystem::path>& working_folder) {
    // The caller's handles, which share reading only, stay open until this
    // returns: until the program's loader has mapped the image and the
    // libraries it imports from its folder, not only until its process exists.
    (void)held;
    // The shell may hand the request to COM objects (an extension, the
    // elevation prompt), so the thread needs COM. A thread that already has it
    // in another model keeps it; the call works there too.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    SHELLEXECUTEINFOW request{};
    request.cbSize = sizeof request;
    // The process handle, a request finished before the call returns, and no
    // message box of the shell's own: a failure goes to the log only.
    request.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    request.lpVerb = L"runas";
    request.lpFile = program.c_str();
    request.lpDirectory = working_folder ? working_folder->c_str() : nullptr;
    request.nShow = SW_SHOWNORMAL;
    const BOOL started = ShellExecuteExW(&request);
    // Not a real handle: a number above 32 for success, an error code otherwise.
    const auto code = reinterpret_cast<std::intptr_t>(request.hInstApp);
    if (!started || code <= 32) {
        if (request.hProcess != nullptr) {
            CloseHandle(request.hProcess);
        }
        if (SUCCEEDED(com)) {
            CoUninitialize();
        }
        return std::unexpected(fmt::format("ShellExecuteW failed (code {})", code));
    }
    // No handle when the shell handed the file to a program that was already
    // running; then there is no start-up of ours to wait for.
    if (request.hProcess != nullptr) {
        wait_past_start_up(request.hProcess);
        CloseHandle(request.hProcess);
    }
    if (SUCCEEDED(com)) {
        CoUninitialize();
    }
    return {};
}

}  // namespace fenwix::platform
