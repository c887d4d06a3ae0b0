// The Fenwix.exe of the Windows end-to-end check's sample release: a real
// Windows program that notes, in its working folder, that it was started, from
// where and in which folder. The check reads the note.
#include <windows.h>

#include <string>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    wchar_t folder[MAX_PATH] = {};
    wchar_t self[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, folder);
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    const std::wstring line = std::wstring(L"Fenwix started as ") + self + L" in " + folder + L"\r\n";
    const int size = WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()), utf8.data(), size, nullptr, nullptr);
    HANDLE note = CreateFileW(L"fenwix-started.txt", FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (note == INVALID_HANDLE_VALUE) {
        return 1;
    }
    DWORD written = 0;
    const BOOL ok = WriteFile(note, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
    CloseHandle(note);
    return ok ? 0 : 1;
}
