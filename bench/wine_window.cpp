// Wine's own share of a window's start, for bench/windows.sh:
//   wine_window.exe        an empty window of the wizard's size and colour,
//                          painted with GDI
//   wine_window.exe d2d    the same window painted through a Direct2D DC
//                          render target, as the Win32 wizard paints
//   wine_window.exe text   the same with one line of text through
//                          DirectWrite, whose system font collection is
//                          read first, as the wizard reads it for its face
// The window is titled "Fenwix Idle" and stays until killed.
#include <windows.h>
#include <d2d1.h>
#include <dwrite.h>
#include <cstring>
#include <cwchar>
#include <initializer_list>

namespace {

ID2D1Factory* factory = nullptr;
ID2D1DCRenderTarget* target = nullptr;
IDWriteTextFormat* format = nullptr;
ID2D1SolidColorBrush* brush = nullptr;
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
    if (format && (brush || SUCCEEDED(target->CreateSolidColorBrush(D2D1::ColorF(0xffffff), &brush)))) {
        static const wchar_t text[] = L"Fenwix Installer";
        target->DrawText(text, static_cast<UINT32>(wcslen(text)), format, D2D1::RectF(16, 12, 400, 40), brush);
    }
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
    const bool text = argc > 1 && std::strcmp(argv[1], "text") == 0;
    const bool d2d = text || (argc > 1 && std::strcmp(argv[1], "d2d") == 0);
    if (d2d) {
        // Loaded here, so that the GDI window's start does not load it.
        using Create = HRESULT(WINAPI*)(D2D1_FACTORY_TYPE, REFIID, const D2D1_FACTORY_OPTIONS*, void**);
        HMODULE library = LoadLibraryW(L"d2d1.dll");
        auto create = library ? reinterpret_cast<Create>(reinterpret_cast<void*>(GetProcAddress(library, "D2D1CreateFactory"))) : nullptr;
        if (!create || FAILED(create(D2D1_FACTORY_TYPE_SINGLE_THREADED, __uuidof(ID2D1Factory), nullptr,
                                     reinterpret_cast<void**>(&factory))))
            return 1;
    }
    if (text) {
        using Create = HRESULT(WINAPI*)(DWRITE_FACTORY_TYPE, REFIID, IUnknown**);
        HMODULE library = LoadLibraryW(L"dwrite.dll");
        auto create = library ? reinterpret_cast<Create>(reinterpret_cast<void*>(GetProcAddress(library, "DWriteCreateFactory")))
                              : nullptr;
        IDWriteFactory* write = nullptr;
        if (!create || FAILED(create(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory), reinterpret_cast<IUnknown**>(&write))))
            return 1;
        // The first of the wizard's families that the collection holds.
        IDWriteFontCollection* fonts = nullptr;
        const wchar_t* family = L"DejaVu Sans";
        if (SUCCEEDED(write->GetSystemFontCollection(&fonts, FALSE))) {
            for (const wchar_t* wanted : {L"Segoe UI", L"Open Sans", L"DejaVu Sans"}) {
                UINT32 index = 0;
                BOOL exists = FALSE;
                if (SUCCEEDED(fonts->FindFamilyName(wanted, &index, &exists)) && exists) {
                    family = wanted;
                    break;
                }
            }
        }
        if (FAILED(write->CreateTextFormat(family, nullptr, DWRITE_FONT_WEIGHT_SEMI_BOLD, DWRITE_FONT_STYLE_NORMAL,
                                           DWRITE_FONT_STRETCH_NORMAL, 16.0f, L"en-us", &format)))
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
