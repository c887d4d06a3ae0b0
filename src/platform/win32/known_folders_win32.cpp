#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include "platform/known_folders.h"

namespace fenwix::platform {

std::optional<std::filesystem::path> known_folder(KnownFolder folder) {
    const KNOWNFOLDERID* id = nullptr;
    switch (folder) {
    case KnownFolder::LocalAppData: id = &FOLDERID_LocalAppData; break;
    case KnownFolder::RoamingAppData: id = &FOLDERID_RoamingAppData; break;
    case KnownFolder::Desktop: id = &FOLDERID_Desktop; break;
    }
    if (id == nullptr) {
        return std::nullopt;
    }
    // No flags and no token: the current user's folder as it is configured,
    // redirected or not; a folder that does not exist is not created.
    PWSTR text = nullptr;
    const HRESULT result = SHGetKnownFolderPath(*id, 0, nullptr, &text);
    std::optional<std::filesystem::path> path;
    if (SUCCEEDED(result) && text != nullptr) {
        path = std::filesystem::path(text);
    }
    CoTaskMemFree(text);
    return path;
}

std::optional<std::filesystem::path> temporary_folder() {
    wchar_t buffer[MAX_PATH + 2] = {};
    const DWORD length = GetTempPathW(MAX_PATH + 2, buffer);
    if (length == 0 || length > MAX_PATH + 1) {
        return std::nullopt;
    }
    return std::filesystem::path(std::wstring(buffer, length));
}

}  // namespace fenwix::platform
