// The program that the Windows tests start as a separate process, copied
// under whatever name a test needs.
//   win32_probe wait   stays alive until it is ended
//   win32_probe log    logs next to itself as the installer does, one Error record
//   win32_probe panic  opens the log and fails as a broken invariant does
//   win32_probe        (no arguments, as the shell starts the installed program)
//                      writes its working folder and argument count to
//                      probe_report.txt beside itself, and when held.dll lies
//                      beside it, "held" if another process keeps it from
//                      being written, else "free"

#include <windows.h>

#include <string>

#include "installer/logfile.h"
#include "platform/log.h"
#include "platform/panic.h"
#include "platform/process_info.h"
#include "platform/system_info.h"

int wmain(int argc, wchar_t** argv) {
    const std::wstring mode = argc > 1 ? argv[1] : L"";
    const auto executable = fenwix::platform::executable_path();
    if (mode == L"wait") {
        Sleep(120'000);
        return 0;
    }
    if (mode == L"log" || mode == L"panic") {
        fenwix::init_log_file(executable);
        fenwix::write_log_header(executable, fenwix::platform::system_info());
        if (mode == L"panic") {
            fenwix::panic("the probe broke on purpose");
        }
        fenwix::log::error("FenwixInstaller", "the probe keeps its log");
        fenwix::finish_log_file();
        return 0;
    }
    if (!executable) {
        return 2;
    }
    wchar_t folder[32768] = {};
    GetCurrentDirectoryW(32768, folder);
    std::wstring report = std::wstring(folder) + L"\n" + std::to_wstring(argc - 1);
    const std::wstring library = executable->parent_path().native() + L"\\held.dll";
    if (GetFileAttributesW(library.c_str()) != INVALID_FILE_ATTRIBUTES) {
        HANDLE writer = CreateFileW(library.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
        const bool held = writer == INVALID_HANDLE_VALUE && GetLastError() == ERROR_SHARING_VIOLATION;
        if (writer != INVALID_HANDLE_VALUE) {
            CloseHandle(writer);
        }
        report += held ? L"\nheld" : L"\nfree";
    }
    const std::wstring report_path = executable->parent_path().native() + L"\\probe_report.txt";
    HANDLE file = CreateFileW(report_path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return 3;
    }
    DWORD written = 0;
    WriteFile(file, report.data(), static_cast<DWORD>(report.size() * sizeof(wchar_t)), &written, nullptr);
    CloseHandle(file);
    return 0;
}
