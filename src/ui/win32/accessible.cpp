// The window's IAccessible objects. Each object names one element of the
// tree, by the control it is or by its path from the root, and reads the tree
// afresh at every call: the pages change under a screen reader that holds an
// object, and an element that went away answers that it is gone.

#include "ui/win32/accessible.h"

#include <oleacc.h>

#include <atomic>
#include <optional>
#include <tuple>

namespace fenwix::ui::win32 {
namespace {

using Path = std::vector<std::size_t>;

const AccessibleElement* at_path(const AccessibleElement& root, const Path& path) {
    const AccessibleElement* element = &root;
    for (std::size_t index : path) {
        if (index >= element->children.size()) {
            return nullptr;
        }
        element = &element->children[index];
    }
    return element;
}

bool find_control(const AccessibleElement& element, HWND control, Path& path) {
    for (std::size_t i = 0; i < element.children.size(); ++i) {
        path.push_back(i);
        if (element.children[i].control == control || find_control(element.children[i], control, path)) {
            return true;
        }
        path.pop_back();
    }
    return false;
}

bool contains(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// The deepest element under a point of the client area.
Path hit(const AccessibleElement& element, POINT at, Path path) {
    for (std::size_t i = element.children.size(); i-- > 0;) {
        const AccessibleElement& child = element.children[i];
        if ((child.state & (STATE_SYSTEM_INVISIBLE | STATE_SYSTEM_OFFSCREEN)) == 0 && contains(child.place, at)) {
            path.push_back(i);
            return hit(child, at, std::move(path));
        }
    }
    return path;
}

bool is_self(const VARIANT& child) { return child.vt == VT_I4 && child.lVal == CHILDID_SELF; }

HRESULT text_out(const std::wstring& text, BSTR* out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = nullptr;
    if (text.empty()) {
        return S_FALSE;
    }
    *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *out != nullptr ? S_OK : E_OUTOFMEMORY;
}

// A COM object: only its own Release deletes it, never a pointer to the interface.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class AccessibleObject final : public IAccessible {
public:
    AccessibleObject(std::shared_ptr<AccessibleSource> source, HWND control, Path path)
        : source_(std::move(source)), control_(control), path_(std::move(path)) {}

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (out == nullptr) {
            return E_POINTER;
        }
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == __uuidof(IAccessible)) {
            *out = static_cast<IAccessible*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0) {
            delete this;
        }
        return left;
    }

    // IDispatch: screen readers call IAccessible's methods directly.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        if (count == nullptr) {
            return E_POINTER;
        }
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }

    // IAccessible
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
        if (parent == nullptr) {
            return E_POINTER;
        }
        *parent = nullptr;
        auto [tree, path] = resolve();
        if (!path) {
            return CO_E_OBJNOTCONNECTED;
        }
        if (path->empty()) {
            // Above the client area: the window, as the system shows it.
            return CreateStdAccessibleObject(source_->window(), OBJID_WINDOW, IID_IDispatch,
                                             reinterpret_cast<void**>(parent));
        }
        Path up = *path;
        up.pop_back();
        *parent = make(*tree, std::move(up));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override {
        if (count == nullptr) {
            return E_POINTER;
        }
        *count = 0;
        auto [tree, element] = current();
        if (element == nullptr) {
            return CO_E_OBJNOTCONNECTED;
        }
        *count = static_cast<long>(element->children.size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** out) override {
        if (out == nullptr) {
            return E_POINTER;
        }
        *out = nullptr;
        auto [tree, path] = resolve();
        if (!path) {
            return CO_E_OBJNOTCONNECTED;
        }
        const AccessibleElement* element = at_path(*tree, *path);
        if (child.vt != VT_I4 || child.lVal < 1 || static_cast<std::size_t>(child.lVal) > element->children.size()) {
            return E_INVALIDARG;
        }
        Path down = *path;
        down.push_back(static_cast<std::size_t>(child.lVal - 1));
        *out = make(*tree, std::move(down));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* out) override {
        return read(child, out, [](const AccessibleElement& e) { return e.name; });
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* out) override {
        return read(child, out, [](const AccessibleElement& e) { return e.value; });
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* out) override {
        return read(child, out, [](const AccessibleElement& e) { return e.description; });
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* out) override {
        return read(child, out, [](const AccessibleElement& e) { return e.default_action; });
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT, BSTR* out) override { return text_out(L"", out); }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT, long* topic) override {
        if (file != nullptr) {
            *file = nullptr;
        }
        if (topic != nullptr) {
            *topic = 0;
        }
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT, BSTR* out) override { return text_out(L"", out); }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* out) override {
        return read_number(child, out, [](const AccessibleElement& e) { return e.role; });
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* out) override {
        return read_number(child, out, [](const AccessibleElement& e) {
            long state = e.state;
            if (e.control != nullptr) {
                // What Windows' own proxies read of a control.
                state |= STATE_SYSTEM_FOCUSABLE;
                if (IsWindowEnabled(e.control) == 0) {
                    state |= STATE_SYSTEM_UNAVAILABLE;
                    state &= ~STATE_SYSTEM_FOCUSABLE;
                }
                if (GetFocus() == e.control) {
                    state |= STATE_SYSTEM_FOCUSED;
                }
            }
            return state;
        });
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* out) override {
        if (out == nullptr) {
            return E_POINTER;
        }
        VariantInit(out);
        auto [tree, path] = resolve();
        if (!path) {
            return CO_E_OBJNOTCONNECTED;
        }
        const AccessibleElement* element = at_path(*tree, *path);
        const HWND focused = GetFocus();
        if (focused == nullptr) {
            return S_FALSE;
        }
        if (focused == element->control) {
            out->vt = VT_I4;
            out->lVal = CHILDID_SELF;
            return S_OK;
        }
        Path down;
        if (find_control(*element, focused, down)) {
            Path full = *path;
            full.insert(full.end(), down.begin(), down.end());
            out->vt = VT_DISPATCH;
            out->pdispVal = make(*tree, std::move(full));
            return S_OK;
        }
        if (path->empty() && focused == source_->window()) {
            out->vt = VT_I4;
            out->lVal = CHILDID_SELF;
            return S_OK;
        }
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* out) override {
        if (out == nullptr) {
            return E_POINTER;
        }
        VariantInit(out);
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE accSelect(long, VARIANT) override { return DISP_E_MEMBERNOTFOUND; }
    HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height, VARIANT child) override {
        if (left == nullptr || top == nullptr || width == nullptr || height == nullptr) {
            return E_POINTER;
        }
        *left = *top = *width = *height = 0;
        Tree tree;
        const AccessibleElement* element = nullptr;
        if (const HRESULT found = itself(child, tree, element); found != S_OK) {
            return found;
        }
        POINT corner{element->place.left, element->place.top};
        ClientToScreen(source_->window(), &corner);
        *left = corner.x;
        *top = corner.y;
        *width = element->place.right - element->place.left;
        *height = element->place.bottom - element->place.top;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE accNavigate(long, VARIANT, VARIANT* out) override {
        if (out != nullptr) {
            VariantInit(out);
        }
        return DISP_E_MEMBERNOTFOUND;
    }
    HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* out) override {
        if (out == nullptr) {
            return E_POINTER;
        }
        VariantInit(out);
        auto [tree, path] = resolve();
        if (!path) {
            return CO_E_OBJNOTCONNECTED;
        }
        POINT at{x, y};
        ScreenToClient(source_->window(), &at);
        const AccessibleElement* element = at_path(*tree, *path);
        if (!contains(element->place, at)) {
            return S_FALSE;
        }
        const Path found = hit(*element, at, *path);
        if (found.size() == path->size()) {
            out->vt = VT_I4;
            out->lVal = CHILDID_SELF;
        } else {
            out->vt = VT_DISPATCH;
            out->pdispVal = make(*tree, found);
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
        Tree tree;
        const AccessibleElement* element = nullptr;
        if (const HRESULT found = itself(child, tree, element); found != S_OK) {
            return found;
        }
        if (element->control == nullptr || element->default_action.empty()) {
            return DISP_E_MEMBERNOTFOUND;
        }
        if (IsWindowEnabled(element->control) == 0) {
            return S_FALSE;
        }
        // Posted: the click may open the folder picker, which must not run
        // inside the screen reader's call.
        PostMessageW(element->control, BM_CLICK, 0, 0);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

private:
    ~AccessibleObject() = default;

    using Tree = std::shared_ptr<const AccessibleElement>;
    // The tree now, and where this object's element is in it.
    std::pair<Tree, std::optional<Path>> resolve() const {
        if (!source_->attached()) {
            return {};
        }
        Tree tree = source_->tree();
        if (control_ != nullptr) {
            Path path;
            if (!find_control(*tree, control_, path)) {
                return {std::move(tree), std::nullopt};
            }
            return {std::move(tree), std::move(path)};
        }
        if (at_path(*tree, path_) == nullptr) {
            return {std::move(tree), std::nullopt};
        }
        return {std::move(tree), path_};
    }
    // The element with the tree that holds it.
    std::pair<Tree, const AccessibleElement*> current() const {
        auto [tree, path] = resolve();
        if (!path) {
            return {nullptr, nullptr};
        }
        const AccessibleElement* element = at_path(*tree, *path);
        return {std::move(tree), element};
    }
    // The element a call about this object itself is for (the only child id
    // these objects take), held with its tree.
    HRESULT itself(const VARIANT& child, Tree& tree, const AccessibleElement*& element) const {
        std::tie(tree, element) = current();
        if (element == nullptr) {
            return CO_E_OBJNOTCONNECTED;
        }
        return is_self(child) ? S_OK : E_INVALIDARG;
    }
    template <typename Field>
    HRESULT read(const VARIANT& child, BSTR* out, Field field) const {
        if (out == nullptr) {
            return E_POINTER;
        }
        *out = nullptr;
        Tree tree;
        const AccessibleElement* element = nullptr;
        if (const HRESULT found = itself(child, tree, element); found != S_OK) {
            return found;
        }
        return text_out(field(*element), out);
    }
    template <typename Field>
    HRESULT read_number(const VARIANT& child, VARIANT* out, Field field) const {
        if (out == nullptr) {
            return E_POINTER;
        }
        VariantInit(out);
        Tree tree;
        const AccessibleElement* element = nullptr;
        if (const HRESULT found = itself(child, tree, element); found != S_OK) {
            return found;
        }
        out->vt = VT_I4;
        out->lVal = field(*element);
        return S_OK;
    }
    // A new object for the element at `path`: a control's element is named
    // by its control, so that it is the same one its window hands out.
    IDispatch* make(const AccessibleElement& tree, Path path) const {
        const AccessibleElement* element = at_path(tree, path);
        const HWND control = element != nullptr ? element->control : nullptr;
        return new AccessibleObject(source_, control, control != nullptr ? Path{} : std::move(path));
    }

    std::atomic<ULONG> references_{1};
    std::shared_ptr<AccessibleSource> source_;
    HWND control_;
    Path path_;
};
#pragma GCC diagnostic pop

}  // namespace

LRESULT accessible_object(const std::shared_ptr<AccessibleSource>& source, HWND control, WPARAM wparam) {
    if (!source->attached()) {
        return 0;
    }
    if (control != nullptr) {
        Path path;
        if (!find_control(*source->tree(), control, path)) {
            return 0;
        }
    }
    auto* object = new AccessibleObject(source, control, {});
    const LRESULT result = LresultFromObject(__uuidof(IAccessible), wparam, object);
    object->Release();
    return result < 0 ? 0 : result;
}

}  // namespace fenwix::ui::win32
