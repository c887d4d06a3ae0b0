#include <windows.h>
// after windows.h
#include <sddl.h>

#include <optional>
#include <string>

#include "platform/instance_guard.h"
#include "platform/win32/wide_text.h"

namespace fenwix::platform {
namespace {

// The wizard's window title, as the window layer sets it.
constexpr wchar_t WIZARD_TITLE[] = L"Fenwix Installer";

// The user's SID as text, so that two users of one session (a program started
// with "Run as different user") each have their own guard.
std::optional<std::wstring> user_sid() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        return std::nullopt;
    }
    DWORD size = 0;
    (void)GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::string buffer(size, '\0');
    std::optional<std::wstring> text;
    if (size != 0 && GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
        const auto* user = reinterpret_cast<const TOKEN_USER*>(buffer.data());
        LPWSTR sid = nullptr;
        if (ConvertSidToStringSidW(user->User.Sid, &sid)) {
            text = sid;
            LocalFree(sid);
        }
    }
    CloseHandle(token);
    return text;
}

std::wstring mutex_name(GuardedProgram program, const std::wstring& sid, std::string_view scope) {
    std::wstring name =
        (program == GuardedProgram::Installer ? L"Local\\FenwixSetup-" : L"Local\\FenwixUninstaller-") + sid;
    if (!scope.empty()) {
        name.append(L"-").append(win32::to_wide(scope));
    }
    return name;
}

GuardHolder holder(GuardedProgram program) {
    return program == GuardedProgram::Installer ? GuardHolder::Installer : GuardHolder::Uninstaller;
}

BOOL CALLBACK find_wizard(HWND window, LPARAM found) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process == GetCurrentProcessId() || !IsWindowVisible(window)) {
        return TRUE;
    }
    wchar_t title[64] = {};
    if (GetWindowTextW(window, title, 64) > 0 && std::wstring_view(title) == WIZARD_TITLE) {
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

InstanceGuard& InstanceGuard::operator=(InstanceGuard&& other) noexcept {
    if (this != &other) {
        if (held()) {
            CloseHandle(reinterpret_cast<HANDLE>(own_));
        }
        own_ = other.own_;
        other.own_ = NONE;
    }
    return *this;
}

InstanceGuard::~InstanceGuard() {
    if (held()) {
        CloseHandle(reinterpret_cast<HANDLE>(own_));
    }
}

std::expected<InstanceGuard, GuardHolder> take_instance_guard(GuardedProgram program, std::string_view scope) {
    const auto sid = user_sid();
    if (!sid) {
        return InstanceGuard();
    }
    HANDLE own = CreateMutexW(nullptr, FALSE, mutex_name(program, *sid, scope).c_str());
    if (own == nullptr) {
        // ERROR_ACCESS_DENIED: the name exists and belongs to a program that
        // restricted it, which for this per-user name is a copy of ours.
        if (GetLastError() == ERROR_ACCESS_DENIED) {
            return std::unexpected(holder(program));
        }
        return InstanceGuard();
    }
    InstanceGuard guard(reinterpret_cast<std::intptr_t>(own));
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        return std::unexpected(holder(program));
    }
    const GuardedProgram other =
        program == GuardedProgram::Installer ? GuardedProgram::Uninstaller : GuardedProgram::Installer;
    if (HANDLE theirs = OpenMutexW(SYNCHRONIZE, FALSE, mutex_name(other, *sid, scope).c_str())) {
        CloseHandle(theirs);
        return std::unexpected(holder(other));
    }
    return guard;
}

// The copy the user just started may take the foreground, and hands it on.
bool bring_installer_window_to_front() {
    HWND wizard = nullptr;
    EnumWindows(&find_wizard, reinterpret_cast<LPARAM>(&wizard));
    if (wizard == nullptr) {
        return false;
    }
    DWORD process = 0;
    GetWindowThreadProcessId(wizard, &process);
    (void)AllowSetForegroundWindow(process);
    if (IsIconic(wizard)) {
        ShowWindow(wizard, SW_RESTORE);
    }
    return SetForegroundWindow(wizard) != FALSE;
}

}  // namespace fenwix::platform
