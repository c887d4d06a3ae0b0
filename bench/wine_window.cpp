// Wine's own share of a window's start, for bench/windows.sh:
//   wine_window.exe        an empty window of the wizard's size and colour,
//                          painted with GDI
//   wine_window.exe d2d    the same window painted through a Direct2D DC
//                          render target, as the Win32 wizard paints
// The window is titled "Fenwix Idle" and stays until killed.
#include <windows.h>
#include <d2d1.h>
#include <cstring>

namespace {

ID2D1Factory* factory = nullptr;
ID2D1DCRenderTarget* target = nullptr;
constexpr COLORREF background = RGB(0x12, 0x12, 0x16);

void paint_d2d(HWND window, HDC dc) {
    if (!target) {
        const D2D1_RENDER_TARGET_PROPERTIES properties{
            D2D1_RENDER_TARGET_TYPE_DEFAULT,
            D2D1_PIXEL_FORMAT{DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_IGNORE},
            96.0f,
            96.0f,
            D2D1_RENDER_TARGET_USAGE_GDI_COMPATIBLE,
            D2D1_FEATURE_LEVEL_DEFAULT};
        if (FAILED(factory->CreateDCRenderTarget(&properties, &target))) return;
    }
    RECT client;
    GetClientRect(window, &client);
    target->BindDC(dc, &client);
    target->BeginDraw();
    target->Clear(D2D1::ColorF(0x121216));
    target->EndDraw();
}

LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_PAINT) {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        if (factory) {
            paint_d2d(window, dc);
        } else {
            HBRUSH brush = CreateSolidBrush(background);
            FillRect(dc, &paint.rcPaint, brush);
            DeleteObject(brush);
        }
        EndPaint(window, &paint);
        return 0;
    }
    if (message == WM_ERASEBKGND) return 1;
    return DefWindowProcW(window, message, w, l);
}

}  // namespace

int main(int argc, char** argv) {
    const bool d2d = argc > 1 && std::strcmp(argv[1], "d2d") == 0;
    if (d2d) {
        // Loaded here, so that the GDI window's start does not load it.
        using Create = HRESULT(WINAPI*)(D2D1_FACTORY_TYPE, REFIID, const D2D1_FACTORY_OPTIONS*, void**);
        HMODULE library = LoadLibraryW(L"d2d1.dll");
        auto create = library ? reinterpret_cast<Create>(reinterpret_cast<void*>(GetProcAddress(library, "D2D1CreateFactory"))) : nullptr;
        if (!create || FAILED(create(D2D1_FACTORY_TYPE_SINGLE_THREADED, __uuidof(ID2D1Factory), nullptr,
                                     reinterpret_cast<void**>(&factory))))
            return 1;
    }
    SetProcessDPIAware();
    WNDCLASSW kind{};
    kind.lpfnWndProc = procedure;
    kind.hInstance = GetModuleHandleW(nullptr);
    kind.lpszClassName = L"FenwixIdle";
    kind.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    RegisterClassW(&kind);
    HWND shown = CreateWindowExW(0, kind.lpszClassName, L"Fenwix Idle", WS_POPUP, 535, 250, 850, 580, nullptr,
                                 nullptr, kind.hInstance, nullptr);
    if (!shown) return 1;
    ShowWindow(shown, SW_SHOW);
    UpdateWindow(shown);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
