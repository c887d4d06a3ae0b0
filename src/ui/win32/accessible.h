#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fenwix::ui::win32 {

// One element of the window as a screen reader reads it through Active
// Accessibility: the window's controls, and what the window paints that a
// reader must hear (titles, descriptions, summary values, the progress, the
// status lines). Roles and states are oleacc's ROLE_SYSTEM_* and
// STATE_SYSTEM_* values.
struct AccessibleElement {
    long role = 0;
    std::wstring name;
    std::wstring description;
    std::wstring value;
    long state = 0;
    // Where it is, in the window's client pixels.
    RECT place{};
    // The control it is, if it is one: its enabled and focused states are
    // read from the control, and its default action clicks it.
    HWND control = nullptr;
    std::wstring default_action;
    std::vector<AccessibleElement> children;
};

// What the accessible objects read: the window's tree as it is at the
// moment of each call. The tree is made once after each change of the window
// (`changed`), not at every call: a screen reader walking a long status list
// makes thousands. A screen reader may hold an object longer than the window
// lives; once `detach` ran, every call says the object is gone.
class AccessibleSource {
public:
    AccessibleSource(HWND window, std::function<AccessibleElement()> make)
        : window_(window), make_(std::move(make)) {}
    HWND window() const { return window_; }
    bool attached() const { return static_cast<bool>(make_); }
    std::shared_ptr<const AccessibleElement> tree() {
        if (!tree_) {
            tree_ = std::make_shared<const AccessibleElement>(make_ ? make_() : AccessibleElement{});
        }
        return tree_;
    }
    void changed() { tree_.reset(); }
    void detach() {
        make_ = nullptr;
        tree_.reset();
    }

private:
    HWND window_;
    std::function<AccessibleElement()> make_;
    std::shared_ptr<const AccessibleElement> tree_;
};

// The answer to WM_GETOBJECT for OBJID_CLIENT: for the window itself
// (`control` null), the root of its tree; for one of its controls, that
// control's element. 0 when the tree has no such element.
LRESULT accessible_object(const std::shared_ptr<AccessibleSource>& source, HWND control, WPARAM wparam);

}  // namespace fenwix::ui::win32
