#include <windows.h>
#include <objbase.h>
#include <shobjidl.h>

#include "platform/folder_picker.h"
#include "platform/log.h"
#include "platform/win32/wide_text.h"

namespace fenwix::platform {
namespace {

// The picker serves the wizard's Browse button: its records go under the
// module that owns the button, one of the installer's own module paths.
constexpr std::string_view MODULE = "FenwixInstaller";

// Releases a COM interface when it goes out of scope.
template <typename Interface>
struct ComPtr {
    Interface* object = nullptr;
    ComPtr() = default;
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    ~ComPtr() {
        if (object != nullptr) {
            object->Release();
        }
    }
    Interface** out() { return &object; }
    Interface* operator->() const { return object; }
};

struct ComApartment {
    HRESULT result;
    // The dialog is a COM object with a window: it needs a single-threaded
    // apartment, which each picker worker sets up for itself.
    ComApartment() : result(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
    ~ComApartment() {
        if (SUCCEEDED(result)) {
            CoUninitialize();
        }
    }
};

}  // namespace

std::optional<std::string> pick_folder(std::string_view title) {
    const ComApartment apartment;
    if (FAILED(apartment.result)) {
        log::warn(MODULE, "The folder picker cannot start COM (HRESULT {:#010x})",
                  static_cast<unsigned long>(apartment.result));
        return std::nullopt;
    }
    ComPtr<IFileOpenDialog> dialog;
    HRESULT result = CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                                      reinterpret_cast<void**>(dialog.out()));
    if (FAILED(result)) {
        log::warn(MODULE, "The folder picker is not available (HRESULT {:#010x})", static_cast<unsigned long>(result));
        return std::nullopt;
    }
    FILEOPENDIALOGOPTIONS options = 0;
    if (SUCCEEDED(dialog->GetOptions(&options))) {
        // Folders only, and only those with a file system path: a library or
        // "This PC" cannot hold an installation.
        dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST);
    }
    const std::wstring wide_title = win32::to_wide(title);
    dialog->SetTitle(wide_title.c_str());
    result = dialog->Show(nullptr);
    if (result == HRESULT_FROM_WIN32(ERROR_CANCELLED)) {
        return std::nullopt;
    }
    if (FAILED(result)) {
        log::warn(MODULE, "The folder picker could not be shown (HRESULT {:#010x})", static_cast<unsigned long>(result));
        return std::nullopt;
    }
    ComPtr<IShellItem> item;
    if (FAILED(dialog->GetResult(item.out()))) {
        return std::nullopt;
    }
    PWSTR path = nullptr;
    if (FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &path)) || path == nullptr) {
        return std::nullopt;
    }
    std::string chosen = win32::to_utf8(path);
    CoTaskMemFree(path);
    return chosen;
}

}  // namespace fenwix::platform
