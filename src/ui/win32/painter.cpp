#include "ui/win32/painter.h"

#include <dwrite_1.h>

#include <algorithm>
#include <cmath>
#include <system_error>

// GDI+'s C++ headers use min and max unqualified, which NOMINMAX hides.
namespace Gdiplus {
using std::max;
using std::min;
}  // namespace Gdiplus
#include <gdiplus.h>

#include "platform/os_error.h"
#include "platform/win32/wide_text.h"
#include "ui/win32/window_resources.h"

namespace fenwix::ui::win32 {
namespace {

constexpr std::array<int, PICTURE_COUNT> PICTURE_RESOURCES{FENWIX_PICTURE_LOGO, FENWIX_PICTURE_MINIMIZE,
                                                           FENWIX_PICTURE_MAXIMIZE, FENWIX_PICTURE_RESTORE,
                                                           FENWIX_PICTURE_CLOSE};

std::string hresult_text(std::string_view what, HRESULT result) {
    return std::string(what) + " failed: " + platform::os_error_from_code(static_cast<int>(result)).text();
}

BYTE channel(float v) { return static_cast<BYTE>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }
Gdiplus::Color gdiplus(Colour c) { return Gdiplus::Color(channel(c.a), channel(c.r), channel(c.g), channel(c.b)); }
Gdiplus::RectF gdiplus(Rect r) { return Gdiplus::RectF(r.x, r.y, r.width, r.height); }

}  // namespace

// Each edge on the physical pixel boundary nearest to it, as the host's
// window fills its rectangles, without smoothing: a line of one logical pixel
// at 125 % or 150 % then lies on the rows it does there. A half is rounded
// up where the edge is a whole logical pixel (y = 50 at 125 % is row 63),
// and down where a text's height in whole physical pixels put it there: the
// host keeps such a position in single precision, just under the half.
Rect Painter::snapped(Rect r) const {
    const auto edge = [this](float v) {
        const double at = static_cast<double>(v) * scale_;
        // Edges lie on quarter pixels at the display scales of Windows' 25 % steps.
        const double quarter = std::round(at * 4) / 4;
        const bool exact = std::abs(at - quarter) < 0.01;
        const bool whole = std::abs(v - std::round(v)) < 0.001f;
        const double pixel = exact && quarter - std::floor(quarter) == 0.5 && !whole ? std::floor(quarter)
                                                                                      : std::floor((exact ? quarter : at) + 0.5);
        return static_cast<float>(pixel / scale_);
    };
    const float left = edge(r.x);
    const float top = edge(r.y);
    return Rect{left, top, edge(r.right()) - left, edge(r.bottom()) - top};
}

namespace {

Com<IWICBitmapSource> decode_resource(IWICImagingFactory* imaging, int id) {
    Com<IWICBitmapSource> none;
    const HMODULE module = GetModuleHandleW(nullptr);
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(10));  // RT_RCDATA
    if (found == nullptr) {
        return none;
    }
    HGLOBAL loaded = LoadResource(module, found);
    const DWORD size = SizeofResource(module, found);
    void* data = loaded != nullptr ? LockResource(loaded) : nullptr;
    if (data == nullptr) {
        return none;
    }
    Com<IWICStream> stream;
    Com<IWICBitmapDecoder> decoder;
    Com<IWICBitmapFrameDecode> frame;
    Com<IWICFormatConverter> converter;
    if (FAILED(imaging->CreateStream(stream.out())) ||
        FAILED(stream->InitializeFromMemory(static_cast<BYTE*>(data), size)) ||
        FAILED(imaging->CreateDecoderFromStream(stream.get(), nullptr, WICDecodeMetadataCacheOnLoad, decoder.out())) ||
        FAILED(decoder->GetFrame(0, frame.out())) || FAILED(imaging->CreateFormatConverter(converter.out())) ||
        FAILED(converter->Initialize(frame.get(), GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr, 0,
                                     WICBitmapPaletteTypeCustom))) {
        return none;
    }
    Com<IWICBitmapSource> source;
    converter->QueryInterface(IID_IWICBitmapSource, reinterpret_cast<void**>(source.out()));
    return source;
}

}  // namespace

PainterPreparation::PainterPreparation() {
    try {
        worker_ = std::thread([this] {
            if (SUCCEEDED(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory),
                                              reinterpret_cast<IUnknown**>(read_.write_factory.out())))) {
                read_.write_factory->GetSystemFontCollection(read_.fonts.out(), FALSE);
            }
            const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
            {
                Com<IWICImagingFactory> imaging;
                if (SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                               IID_IWICImagingFactory, reinterpret_cast<void**>(imaging.out())))) {
                    for (std::size_t i = 0; i < PICTURE_COUNT; ++i) {
                        const Com<IWICBitmapSource> source = decode_resource(imaging.get(), PICTURE_RESOURCES[i]);
                        Decoded decoded;
                        if (!source || FAILED(source->GetSize(&decoded.width, &decoded.height))) {
                            continue;
                        }
                        decoded.pixels.resize(std::size_t{decoded.width} * decoded.height * 4);
                        if (SUCCEEDED(source->CopyPixels(nullptr, decoded.width * 4,
                                                         static_cast<UINT>(decoded.pixels.size()),
                                                         decoded.pixels.data()))) {
                            read_.pictures[i] = std::move(decoded);
                        }
                    }
                }
            }
            if (SUCCEEDED(com)) {
                CoUninitialize();
            }
        });
    } catch (const std::system_error&) {
        // Painter::create reads it all itself.
    }
}

PainterPreparation::~PainterPreparation() {
    if (worker_.joinable()) {
        worker_.join();
    }
}

PainterPreparation::Read PainterPreparation::take() {
    if (worker_.joinable()) {
        worker_.join();
    }
    return std::exchange(read_, Read{});
}

std::expected<std::unique_ptr<Painter>, std::string> Painter::create(PainterPreparation::Read prepared) {
    std::unique_ptr<Painter> painter(new Painter);
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    painter->com_initialised_ = SUCCEEDED(com);
    HRESULT result = S_OK;
    if (prepared.write_factory && prepared.fonts) {
        painter->write_factory_ = std::move(prepared.write_factory);
        painter->fonts_ = std::move(prepared.fonts);
    } else {
        result = DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory),
                                     reinterpret_cast<IUnknown**>(painter->write_factory_.out()));
    }
    if (FAILED(result)) {
        return std::unexpected(hresult_text("DWriteCreateFactory", result));
    }
    result = painter->write_factory_->GetGdiInterop(painter->gdi_interop_.out());
    if (FAILED(result)) {
        return std::unexpected(hresult_text("GetGdiInterop", result));
    }
    // Grayscale, as the window's text has always been drawn: colour fringes
    // would not survive the mixing of translucent text over its background.
    Com<IDWriteRenderingParams> defaults;
    if (SUCCEEDED(painter->write_factory_->CreateRenderingParams(defaults.out()))) {
        painter->write_factory_->CreateCustomRenderingParams(
            defaults->GetGamma(), defaults->GetEnhancedContrast(), 0.0f, DWRITE_PIXEL_GEOMETRY_FLAT,
            DWRITE_RENDERING_MODE_DEFAULT, painter->text_params_.out());
        if (!painter->text_params_) {
            painter->text_params_ = std::move(defaults);
        }
    }
    const Gdiplus::GdiplusStartupInput startup;
    if (Gdiplus::GdiplusStartup(&painter->gdiplus_token_, &startup, nullptr) != Gdiplus::Ok) {
        painter->gdiplus_token_ = 0;
        return std::unexpected(std::string("GdiplusStartup failed"));
    }
    result = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                              reinterpret_cast<void**>(painter->imaging_.out()));
    if (FAILED(result)) {
        return std::unexpected(hresult_text("the WIC imaging factory", result));
    }

    Com<IDWriteFontCollection>& fonts = painter->fonts_;
    // Asking DirectWrite for a family it lacks draws nothing at all (Wine
    // lists no "Segoe UI"), so the face is the first of the look's families
    // that the system's collection holds, as the host's window picks it.
    const auto& families = DESIGN_TOKENS.type.families;
    painter->family_ = platform::win32::to_wide(families.front());
    if (fonts || SUCCEEDED(painter->write_factory_->GetSystemFontCollection(fonts.out(), FALSE))) {
        for (std::string_view family : families) {
            const std::wstring wide = platform::win32::to_wide(family);
            UINT32 index = 0;
            BOOL exists = FALSE;
            if (SUCCEEDED(fonts->FindFamilyName(wide.c_str(), &index, &exists)) && exists) {
                painter->family_ = wide;
                painter->family_index_ = index;
                painter->family_found_ = true;
                break;
            }
        }
    }
    painter->find_weights();
    for (std::size_t i = 0; i < PICTURE_COUNT; ++i) {
        if (const auto& decoded = prepared.pictures[i]) {
            Com<IWICBitmap> bitmap;
            if (SUCCEEDED(painter->imaging_->CreateBitmapFromMemory(
                    decoded->width, decoded->height, GUID_WICPixelFormat32bppPBGRA, decoded->width * 4,
                    static_cast<UINT>(decoded->pixels.size()), const_cast<BYTE*>(decoded->pixels.data()),
                    bitmap.out()))) {
                bitmap->QueryInterface(IID_IWICBitmapSource, reinterpret_cast<void**>(painter->sources_[i].out()));
            }
        }
        if (!painter->sources_[i]) {
            painter->sources_[i] = decode_resource(painter->imaging_.get(), PICTURE_RESOURCES[i]);
        }
    }
    return painter;
}

Painter::~Painter() {
    graphics_.reset();
    for (auto& source : sources_) {
        source.reset();
    }
    formats_.clear();
    fonts_.reset();
    text_target_.reset();
    text_params_.reset();
    gdi_interop_.reset();
    imaging_.reset();
    write_factory_.reset();
    if (gdiplus_token_ != 0) {
        Gdiplus::GdiplusShutdown(gdiplus_token_);
    }
    if (com_initialised_) {
        CoUninitialize();
    }
}

// The weights the face has as the system's classic font list groups it: the
// upright fonts whose Win32 family name is the face's own. A semibold that
// the system files under a family of its own ("Open Sans Semibold") is not
// among them, and text asked for at 600 is drawn bold, as the host's
// toolkit draws it (its font list is the classic one).
void Painter::find_weights() {
    Com<IDWriteFontFamily> family;
    if (!family_found_ || FAILED(fonts_->GetFontFamily(family_index_, family.out()))) {
        return;
    }
    for (UINT32 i = 0; i < family->GetFontCount(); ++i) {
        Com<IDWriteFont> font;
        if (FAILED(family->GetFont(i, font.out())) || font->GetStyle() != DWRITE_FONT_STYLE_NORMAL ||
            font->GetStretch() != DWRITE_FONT_STRETCH_NORMAL) {
            continue;
        }
        Com<IDWriteLocalizedStrings> names;
        BOOL exists = FALSE;
        if (FAILED(font->GetInformationalStrings(DWRITE_INFORMATIONAL_STRING_WIN32_FAMILY_NAMES, names.out(), &exists))) {
            continue;
        }
        bool own = !exists;  // no classic name: the face's own
        for (UINT32 k = 0; exists && k < names->GetCount(); ++k) {
            UINT32 length = 0;
            if (SUCCEEDED(names->GetStringLength(k, &length))) {
                std::wstring name(length + 1, L'\0');
                if (SUCCEEDED(names->GetString(k, name.data(), length + 1))) {
                    name.resize(length);
                    own = own || name == family_;
                }
            }
        }
        if (own) {
            weights_.push_back(static_cast<int>(font->GetWeight()));
        }
    }
}

// The nearest weight the face has; between two as near, the heavier.
int Painter::weight_of(int wanted) const {
    int best = wanted;
    int distance = 1 << 20;
    for (int weight : weights_) {
        const int d = std::abs(weight - wanted);
        if (d < distance || (d == distance && weight > best)) {
            best = weight;
            distance = d;
        }
    }
    return best;
}

void Painter::set_scale(float scale) {
    if (scale != scale_) {
        scale_ = scale;
        metrics_.clear();
    }
}

namespace {

// The first pixel of a 32-bit DIB section's memory and the distance to the
// next row down, in pixels. Whether the rows run top-down cannot be read
// from GetObject (Wine reports a top-down section's height as positive), so
// one pixel is set through GDI to see which row it lands in.
bool dib_rows(HDC dc, std::uint32_t*& top, std::ptrdiff_t& stride) {
    DIBSECTION section{};
    const auto bitmap = static_cast<HBITMAP>(GetCurrentObject(dc, OBJ_BITMAP));
    if (bitmap == nullptr || GetObjectW(bitmap, sizeof(section), &section) != sizeof(section) ||
        section.dsBm.bmBits == nullptr || section.dsBm.bmBitsPixel != 32 || section.dsBm.bmHeight <= 0) {
        return false;
    }
    const std::ptrdiff_t row = section.dsBm.bmWidthBytes / 4;
    auto* first = static_cast<std::uint32_t*>(section.dsBm.bmBits);
    GdiFlush();
    const COLORREF before = GetPixel(dc, 0, 0);
    const COLORREF probe = before == RGB(1, 2, 3) ? RGB(4, 5, 6) : RGB(1, 2, 3);
    SetPixelV(dc, 0, 0, probe);
    GdiFlush();
    const std::uint32_t expected = (static_cast<std::uint32_t>(GetRValue(probe)) << 16) |
                                   (static_cast<std::uint32_t>(GetGValue(probe)) << 8) | GetBValue(probe);
    const bool top_down = (first[0] & 0xFFFFFFu) == expected;
    SetPixelV(dc, 0, 0, before);
    GdiFlush();
    if (top_down) {
        top = first;
        stride = row;
    } else {
        top = first + row * (section.dsBm.bmHeight - 1);
        stride = -row;
    }
    return true;
}

}  // namespace

bool Painter::begin(HDC dc, int width, int height, float scale) {
    // The buffer's own pixels, for the text and the pictures, which are
    // blended into it here rather than through GDI+.
    BITMAP size{};
    const auto bitmap = static_cast<HBITMAP>(GetCurrentObject(dc, OBJ_BITMAP));
    if (width <= 0 || height <= 0 || bitmap == nullptr || GetObjectW(bitmap, sizeof(size), &size) == 0 ||
        size.bmWidth < width || size.bmHeight < height || !dib_rows(dc, bits_, stride_)) {
        bits_ = nullptr;
        return false;
    }
    dc_ = dc;
    width_ = width;
    height_ = height;
    set_scale(scale);
    graphics_ = std::make_unique<Gdiplus::Graphics>(dc);
    if (graphics_->GetLastStatus() != Gdiplus::Ok) {
        graphics_.reset();
        return false;
    }
    graphics_->SetPageUnit(Gdiplus::UnitPixel);
    graphics_->SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    // Pixel edges on whole coordinates, pixel centres on halves: a
    // rectangle snapped to the pixel grid then covers its pixels exactly.
    graphics_->SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
    graphics_->SetCompositingMode(Gdiplus::CompositingModeSourceOver);
    // Logical pixels in, physical pixels out.
    graphics_->ScaleTransform(scale, scale);
    clips_.clear();
    return true;
}

void Painter::end() {
    if (graphics_) {
        graphics_->Flush(Gdiplus::FlushIntentionSync);
        graphics_.reset();
    }
    GdiFlush();
    clips_.clear();
    dc_ = nullptr;
    bits_ = nullptr;
}

float Painter::fade_opacity() const {
    float opacity = 1;
    for (const Fade& fade : fades_) {
        opacity *= fade.opacity;
    }
    return opacity;
}

Colour Painter::faded(Colour colour) const { return colour.with_opacity(fade_opacity()); }

// A faded gradient is mixed towards what lies beneath: its stops stay opaque.
Colour Painter::faded_stop(Colour colour) const {
    for (auto fade = fades_.rbegin(); fade != fades_.rend(); ++fade) {
        colour = Colour::mix(fade->backdrop, colour, fade->opacity);
    }
    return colour;
}

namespace {

// A rounded rectangle as one closed figure, corners as cubic Bézier quarter circles.
void add_rounded_figure(Gdiplus::GraphicsPath& path, Rect r, float radius) {
    radius = std::min({radius, r.width / 2, r.height / 2});
    path.StartFigure();
    if (radius <= 0) {
        path.AddRectangle(gdiplus(r));
        path.CloseFigure();
        return;
    }
    constexpr float k = 0.5522847f;  // a quarter circle's control point distance
    const float c = radius * (1 - k);
    path.AddLine(r.x + radius, r.y, r.right() - radius, r.y);
    path.AddBezier(r.right() - radius, r.y, r.right() - c, r.y, r.right(), r.y + c, r.right(), r.y + radius);
    path.AddLine(r.right(), r.y + radius, r.right(), r.bottom() - radius);
    path.AddBezier(r.right(), r.bottom() - radius, r.right(), r.bottom() - c, r.right() - c, r.bottom(),
                   r.right() - radius, r.bottom());
    path.AddLine(r.right() - radius, r.bottom(), r.x + radius, r.bottom());
    path.AddBezier(r.x + radius, r.bottom(), r.x + c, r.bottom(), r.x, r.bottom() - c, r.x, r.bottom() - radius);
    path.AddLine(r.x, r.bottom() - radius, r.x, r.y + radius);
    path.AddBezier(r.x, r.y + radius, r.x, r.y + c, r.x + c, r.y, r.x + radius, r.y);
    path.CloseFigure();
}

// A linear gradient from `from` to `to`, held at its end colours beyond them
// (GDI+ repeats a gradient by default; mirrored, its ends stay put).
std::unique_ptr<Gdiplus::LinearGradientBrush> linear_gradient(Gdiplus::PointF from, Gdiplus::PointF to,
                                                              Colour start, Colour end) {
    auto brush = std::make_unique<Gdiplus::LinearGradientBrush>(from, to, gdiplus(start), gdiplus(end));
    if (brush->GetLastStatus() != Gdiplus::Ok) {
        return nullptr;
    }
    brush->SetWrapMode(Gdiplus::WrapModeTileFlipXY);
    brush->SetGammaCorrection(FALSE);
    return brush;
}

}  // namespace

void Painter::fill_shape(Rect rect, float radius, const Gdiplus::Brush& brush) {
    if (!graphics_) {
        return;
    }
    rect = snapped(rect);
    if (radius > 0) {
        Gdiplus::GraphicsPath path;
        add_rounded_figure(path, rect, radius);
        graphics_->FillPath(&brush, &path);
    } else {
        graphics_->FillRectangle(&brush, gdiplus(rect));
    }
}

void Painter::fill(Rect rect, Colour colour, float radius) {
    if (colour.a <= 0) {
        return;
    }
    const Gdiplus::SolidBrush brush(gdiplus(faded(colour)));
    fill_shape(rect, radius, brush);
}

void Painter::fill_vertical_gradient(Rect rect, Colour top, Colour bottom, float radius) {
    const Rect at = snapped(rect);
    if (at.height <= 0 || at.width <= 0) {
        return;
    }
    if (auto brush = linear_gradient(Gdiplus::PointF(at.x, at.y), Gdiplus::PointF(at.x, at.bottom()), faded_stop(top),
                                     faded_stop(bottom))) {
        fill_shape(rect, radius, *brush);
    }
}

// A one-pixel ring inside the rectangle's edge, filled as the area between
// two rounded rectangles: straight sides cover their pixels exactly.
void Painter::fill_ring(Rect rect, float radius, const Gdiplus::Brush& brush) {
    if (!graphics_) {
        return;
    }
    const float border_width = 1.0f;
    Gdiplus::GraphicsPath path(Gdiplus::FillModeAlternate);
    add_rounded_figure(path, snapped(rect), radius);
    add_rounded_figure(path, snapped(rect.inset(border_width)), std::max(0.0f, radius - border_width));
    graphics_->FillPath(&brush, &path);
}

void Painter::border(Rect rect, Colour colour, float radius) {
    if (colour.a <= 0) {
        return;
    }
    const Gdiplus::SolidBrush brush(gdiplus(faded(colour)));
    fill_ring(rect, radius, brush);
}

// The colour at (x, y) is the mix at (x + y) / (width + height): a gradient
// along the diagonal whose end is (width + height) / 2 away on each axis.
void Painter::edge_border(Rect rect, Colour start, Colour end, float radius) {
    const float half = (rect.width + rect.height) / 2;
    if (half <= 0) {
        return;
    }
    if (auto brush = linear_gradient(Gdiplus::PointF(rect.x, rect.y), Gdiplus::PointF(rect.x + half, rect.y + half),
                                     faded_stop(start), faded_stop(end))) {
        fill_ring(rect, radius, *brush);
    }
}

void Painter::edge_fill(Rect rect, Colour start, Colour end) {
    const float half = (rect.width + rect.height) / 2;
    if (half <= 0) {
        return;
    }
    if (auto brush = linear_gradient(Gdiplus::PointF(rect.x, rect.y), Gdiplus::PointF(rect.x + half, rect.y + half),
                                     faded_stop(start), faded_stop(end))) {
        fill_shape(rect, 0, *brush);
    }
}

void Painter::polyline(std::span<const Point> points, float stroke, Colour colour) {
    if (points.size() < 2 || !graphics_ || colour.a <= 0) {
        return;
    }
    std::vector<Gdiplus::PointF> at;
    at.reserve(points.size());
    for (const Point& p : points) {
        at.emplace_back(p.x, p.y);
    }
    Gdiplus::Pen pen(gdiplus(faded(colour)), stroke);
    pen.SetLineCap(Gdiplus::LineCapRound, Gdiplus::LineCapRound, Gdiplus::DashCapRound);
    pen.SetLineJoin(Gdiplus::LineJoinRound);
    graphics_->DrawLines(&pen, at.data(), static_cast<INT>(at.size()));
}

IDWriteTextFormat* Painter::format(const TextStyle& style) {
    const auto key = std::make_pair(static_cast<int>(std::lround(style.size * 100)), style.weight);
    auto found = formats_.find(key);
    if (found == formats_.end()) {
        Com<IDWriteTextFormat> created;
        write_factory_->CreateTextFormat(family_.c_str(), nullptr, static_cast<DWRITE_FONT_WEIGHT>(weight_of(style.weight)),
                                         DWRITE_FONT_STYLE_NORMAL, DWRITE_FONT_STRETCH_NORMAL, style.size, L"en-us",
                                         created.out());
        found = formats_.emplace(key, std::move(created)).first;
    }
    return found->second.get();
}

namespace {

// Laid out with whole-pixel advances at the window's scale, as the host's
// toolkit places glyphs: the lines then break and end where its do.
Com<IDWriteTextLayout> make_layout(IDWriteFactory* factory, IDWriteTextFormat* format, std::wstring_view text,
                                   float width, float height, const TextStyle& style, float ascent, float descent,
                                   float scale) {
    Com<IDWriteTextLayout> layout;
    if (format == nullptr ||
        FAILED(factory->CreateGdiCompatibleTextLayout(text.data(), static_cast<UINT32>(text.size()), format,
                                                      std::max(width, 0.0f), std::max(height, 0.0f), scale, nullptr,
                                                      FALSE, layout.out()))) {
        return layout;
    }
    layout->SetWordWrapping(style.wrap ? DWRITE_WORD_WRAPPING_WRAP : DWRITE_WORD_WRAPPING_NO_WRAP);
    layout->SetTextAlignment(style.align == Align::Left     ? DWRITE_TEXT_ALIGNMENT_LEADING
                             : style.align == Align::Centre ? DWRITE_TEXT_ALIGNMENT_CENTER
                                                            : DWRITE_TEXT_ALIGNMENT_TRAILING);
    layout->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_CENTER);
    if (ascent + descent > 0) {
        layout->SetLineSpacing(DWRITE_LINE_SPACING_METHOD_UNIFORM, ascent + descent, ascent);
    }
    return layout;
}

}  // namespace

namespace {

// Hands each glyph run of a layout to DirectWrite's GDI bitmap target, which
// blends it over the pixels already there. It lives on the caller's stack
// and is never deleted through its COM interface.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class GlyphRenderer final : public IDWriteTextRenderer {
public:
    GlyphRenderer(IDWriteBitmapRenderTarget* target, IDWriteRenderingParams* params, COLORREF colour, float scale)
        : target_(target), params_(params), colour_(colour), scale_(scale) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        if (id == __uuidof(IUnknown) || id == __uuidof(IDWritePixelSnapping) || id == __uuidof(IDWriteTextRenderer)) {
            *object = static_cast<IDWriteTextRenderer*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    HRESULT STDMETHODCALLTYPE IsPixelSnappingDisabled(void*, BOOL* disabled) override {
        *disabled = FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetCurrentTransform(void*, DWRITE_MATRIX* transform) override {
        *transform = DWRITE_MATRIX{1, 0, 0, 1, 0, 0};
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetPixelsPerDip(void*, FLOAT* pixels) override {
        *pixels = scale_;
        return S_OK;
    }
    // The run handed on in physical pixels, the target at one pixel per
    // DIP: Wine's bitmap target scales the glyphs by its pixels per DIP but
    // not their advances, which squeezed the text together above 100 %.
    HRESULT STDMETHODCALLTYPE DrawGlyphRun(void*, FLOAT x, FLOAT y, DWRITE_MEASURING_MODE mode,
                                           const DWRITE_GLYPH_RUN* run, const DWRITE_GLYPH_RUN_DESCRIPTION*,
                                           IUnknown*) override {
        if (run == nullptr) {
            return E_INVALIDARG;
        }
        DWRITE_GLYPH_RUN scaled = *run;
        scaled.fontEmSize = run->fontEmSize * scale_;
        std::vector<FLOAT> advances;
        if (run->glyphAdvances != nullptr) {
            advances.assign(run->glyphAdvances, run->glyphAdvances + run->glyphCount);
            for (FLOAT& advance : advances) {
                advance *= scale_;
            }
            scaled.glyphAdvances = advances.data();
        }
        std::vector<DWRITE_GLYPH_OFFSET> offsets;
        if (run->glyphOffsets != nullptr) {
            offsets.assign(run->glyphOffsets, run->glyphOffsets + run->glyphCount);
            for (DWRITE_GLYPH_OFFSET& offset : offsets) {
                offset.advanceOffset *= scale_;
                offset.ascenderOffset *= scale_;
            }
            scaled.glyphOffsets = offsets.data();
        }
        return target_->DrawGlyphRun(x * scale_, y * scale_, mode, &scaled, params_, colour_, nullptr);
    }
    HRESULT STDMETHODCALLTYPE DrawUnderline(void*, FLOAT, FLOAT, const DWRITE_UNDERLINE*, IUnknown*) override {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DrawStrikethrough(void*, FLOAT, FLOAT, const DWRITE_STRIKETHROUGH*, IUnknown*) override {
        return S_OK;
    }
    // The ellipsis of a cut line draws itself through this renderer.
    HRESULT STDMETHODCALLTYPE DrawInlineObject(void* context, FLOAT x, FLOAT y, IDWriteInlineObject* object,
                                               BOOL sideways, BOOL right_to_left, IUnknown* effect) override {
        return object != nullptr ? object->Draw(context, this, x, y, sideways, right_to_left, effect) : S_OK;
    }

private:
    IDWriteBitmapRenderTarget* target_;
    IDWriteRenderingParams* params_;
    COLORREF colour_;
    float scale_;
};
#pragma GCC diagnostic pop

}  // namespace

bool Painter::ensure_text_target(int width, int height) {
    if (text_target_ && width <= text_width_ && height <= text_height_) {
        return true;
    }
    const int w = std::max(width, text_width_);
    const int h = std::max(height, text_height_);
    if (text_target_ && SUCCEEDED(text_target_->Resize(static_cast<UINT32>(w), static_cast<UINT32>(h)))) {
        text_width_ = w;
        text_height_ = h;
        return true;
    }
    text_target_.reset();
    text_width_ = text_height_ = 0;
    if (FAILED(gdi_interop_->CreateBitmapRenderTarget(dc_, static_cast<UINT32>(w), static_cast<UINT32>(h),
                                                      text_target_.out()))) {
        return false;
    }
    Com<IDWriteBitmapRenderTarget1> grayscale;
    if (SUCCEEDED(text_target_->QueryInterface(__uuidof(IDWriteBitmapRenderTarget1),
                                               reinterpret_cast<void**>(grayscale.out())))) {
        grayscale->SetTextAntialiasMode(DWRITE_TEXT_ANTIALIAS_MODE_GRAYSCALE);
    }
    text_width_ = w;
    text_height_ = h;
    return true;
}

void Painter::text(std::wstring_view text, Rect rect, const TextStyle& style) {
    const float alpha = style.colour.a * fade_opacity();
    if (text.empty() || alpha <= 0 || bits_ == nullptr) {
        return;
    }
    // Drawn inside its rectangle only.
    const RECT area = pixel_area(rect);
    const int w = area.right - area.left;
    const int h = area.bottom - area.top;
    if (w <= 0 || h <= 0) {
        return;
    }
    const LineMetrics m = line_metrics(style);
    Com<IDWriteTextLayout> layout = make_layout(write_factory_.get(), format(style), text, rect.width, rect.height,
                                                style, m.ascent, m.descent, scale_);
    if (!layout || !ensure_text_target(w, h)) {
        return;
    }
    Com<IDWriteInlineObject> ellipsis;
    if (style.ellipsis) {
        write_factory_->CreateEllipsisTrimmingSign(format(style), ellipsis.out());
        const DWRITE_TRIMMING trimming{DWRITE_TRIMMING_GRANULARITY_CHARACTER, 0, 0};
        layout->SetTrimming(&trimming, ellipsis.get());
    }
    // What GDI+ has drawn so far must be in the buffer before it is copied.
    if (graphics_) {
        graphics_->Flush(Gdiplus::FlushIntentionSync);
    }
    GdiFlush();
    std::uint32_t* target_bits = nullptr;
    std::ptrdiff_t target_stride = 0;
    if (!dib_rows(text_target_->GetMemoryDC(), target_bits, target_stride)) {
        return;
    }
    // The glyphs blend over the real background: it is copied in first.
    for (int y = 0; y < h; ++y) {
        std::copy_n(bits_ + (area.top + y) * stride_ + area.left, w, target_bits + y * target_stride);
    }
    text_target_->SetPixelsPerDip(1.0f);
    const DWRITE_MATRIX identity{1, 0, 0, 1, 0, 0};
    text_target_->SetCurrentTransform(&identity);
    const Colour c = style.colour;
    GlyphRenderer renderer(text_target_.get(), text_params_.get(), RGB(channel(c.r), channel(c.g), channel(c.b)),
                           scale_);
    layout->Draw(nullptr, &renderer, rect.x - static_cast<float>(area.left) / scale_,
                 rect.y - static_cast<float>(area.top) / scale_);
    GdiFlush();
    // Translucent text, or text in a faded group: the drawn pixels' change
    // scaled by the alpha, which is the glyphs' coverage times the alpha.
    const int keep = 256 - static_cast<int>(std::lround(std::clamp(alpha, 0.0f, 1.0f) * 256.0f));
    for (int y = 0; y < h; ++y) {
        std::uint32_t* out = bits_ + (area.top + y) * stride_ + area.left;
        const std::uint32_t* drawn = target_bits + y * target_stride;
        if (keep == 0) {
            std::copy_n(drawn, w, out);
            continue;
        }
        for (int x = 0; x < w; ++x) {
            const std::uint32_t before = out[x];
            std::uint32_t mixed = 0;
            for (int shift = 0; shift < 24; shift += 8) {
                const int b = static_cast<int>((before >> shift) & 0xFF);
                const int d = static_cast<int>((drawn[x] >> shift) & 0xFF);
                const int v = d + (((b - d) * keep + 128) >> 8);
                mixed |= static_cast<std::uint32_t>(std::clamp(v, 0, 255)) << shift;
            }
            out[x] = mixed | (before & 0xFF000000u);
        }
    }
}

float Painter::text_height(std::wstring_view text, float width, const TextStyle& style) {
    const LineMetrics m = line_metrics(style);
    Com<IDWriteTextLayout> layout = make_layout(write_factory_.get(), format(style), text, width, 1e6f, style, m.ascent, m.descent, scale_);
    DWRITE_TEXT_METRICS metrics{};
    if (!layout || FAILED(layout->GetMetrics(&metrics))) {
        return 0;
    }
    return metrics.height;
}

float Painter::text_width(std::wstring_view text, const TextStyle& style) {
    const LineMetrics m = line_metrics(style);
    Com<IDWriteTextLayout> layout = make_layout(write_factory_.get(), format(style), text, 1e6f, 1e6f, style, m.ascent, m.descent, scale_);
    DWRITE_TEXT_METRICS metrics{};
    if (!layout || FAILED(layout->GetMetrics(&metrics))) {
        return 0;
    }
    return metrics.widthIncludingTrailingWhitespace;
}

float Painter::line_height(const TextStyle& style) {
    const LineMetrics m = line_metrics(style);
    return m.ascent + m.descent;
}

// A line is as high as the face's ascent and descent together at the pixel
// size, rounded up to a whole logical pixel, as the host's toolkit sizes a
// text item: it lays text out at the logical size and only then scales, so a
// 12-pixel line is 17 logical pixels at every scale (21.25 physical at 125 %,
// where rounding in physical pixels gave 21). The baseline lies the unrounded
// ascent below the line's top.
Painter::LineMetrics Painter::line_metrics(const TextStyle& style) {
    const auto key = std::make_pair(static_cast<int>(std::lround(style.size * 100)), style.weight);
    if (auto found = metrics_.find(key); found != metrics_.end()) {
        return found->second;
    }
    LineMetrics metrics;
    Com<IDWriteFontFamily> family;
    Com<IDWriteFont> font;
    if (family_found_ && SUCCEEDED(fonts_->GetFontFamily(family_index_, family.out())) &&
        SUCCEEDED(family->GetFirstMatchingFont(static_cast<DWRITE_FONT_WEIGHT>(weight_of(style.weight)),
                                               DWRITE_FONT_STRETCH_NORMAL, DWRITE_FONT_STYLE_NORMAL, font.out()))) {
        DWRITE_FONT_METRICS design{};
        font->GetMetrics(&design);
        const float per_unit = style.size / static_cast<float>(design.designUnitsPerEm);
        const float ascent = static_cast<float>(design.ascent) * per_unit;
        const float height = std::ceil(static_cast<float>(design.ascent + design.descent) * per_unit - 0.001f);
        metrics.ascent = ascent;
        metrics.descent = height - ascent;
    }
    metrics_.emplace(key, metrics);
    return metrics;
}

namespace {

// One axis of a picture's resampling: the source pixels each target pixel
// takes, from `first` on, with their weights.
struct Taps {
    int first = 0;
    std::vector<float> weights;
};

// As the host's toolkit scales a picture when it loads it: shrinking, each
// pixel is the average of the source area it covers; growing, it lies
// linearly between the two source pixels whose centres are nearest.
std::vector<Taps> resampling_taps(int from, int to) {
    std::vector<Taps> taps(static_cast<std::size_t>(to));
    const double ratio = static_cast<double>(from) / to;
    for (int i = 0; i < to; ++i) {
        Taps& tap = taps[static_cast<std::size_t>(i)];
        if (to < from) {
            const double start = i * ratio;
            const double end = (i + 1) * ratio;
            tap.first = static_cast<int>(std::floor(start));
            for (int s = tap.first; s < end && s < from; ++s) {
                const double cover = std::min<double>(s + 1, end) - std::max<double>(s, start);
                tap.weights.push_back(static_cast<float>(cover / ratio));
            }
        } else {
            const double centre = std::clamp((i + 0.5) * ratio - 0.5, 0.0, static_cast<double>(from - 1));
            tap.first = static_cast<int>(std::floor(centre));
            const double t = centre - tap.first;
            tap.weights.push_back(static_cast<float>(1 - t));
            if (tap.first + 1 < from) {
                tap.weights.push_back(static_cast<float>(t));
            }
        }
    }
    return taps;
}

// Premultiplied BGRA pixels of `width` by `height` scaled to `to_width` by `to_height`.
std::vector<std::uint32_t> resampled(const std::vector<std::uint32_t>& pixels, int width, int height, int to_width,
                                     int to_height) {
    const std::vector<Taps> across = resampling_taps(width, to_width);
    const std::vector<Taps> down = resampling_taps(height, to_height);
    // Rows first, into floats per channel, then the columns of that.
    std::vector<float> rows(static_cast<std::size_t>(to_width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < to_width; ++x) {
            const Taps& tap = across[static_cast<std::size_t>(x)];
            float* out = &rows[(static_cast<std::size_t>(y) * to_width + x) * 4];
            for (std::size_t k = 0; k < tap.weights.size(); ++k) {
                const std::uint32_t p = pixels[static_cast<std::size_t>(y) * width + tap.first + k];
                for (int c = 0; c < 4; ++c) {
                    out[c] += tap.weights[k] * static_cast<float>((p >> (8 * c)) & 0xFF);
                }
            }
        }
    }
    std::vector<std::uint32_t> scaled(static_cast<std::size_t>(to_width) * to_height);
    for (int y = 0; y < to_height; ++y) {
        const Taps& tap = down[static_cast<std::size_t>(y)];
        for (int x = 0; x < to_width; ++x) {
            float sum[4] = {};
            for (std::size_t k = 0; k < tap.weights.size(); ++k) {
                const float* in = &rows[((tap.first + k) * to_width + x) * 4];
                for (int c = 0; c < 4; ++c) {
                    sum[c] += tap.weights[k] * in[c];
                }
            }
            const auto alpha = static_cast<std::uint32_t>(std::clamp(std::lround(sum[3]), 0L, 255L));
            std::uint32_t pixel = alpha << 24;
            for (int c = 0; c < 3; ++c) {
                // Premultiplied: no channel above the alpha.
                pixel |= static_cast<std::uint32_t>(std::clamp(std::lround(sum[c]), 0L, static_cast<long>(alpha)))
                         << (8 * c);
            }
            scaled[static_cast<std::size_t>(y) * to_width + x] = pixel;
        }
    }
    return scaled;
}

}  // namespace

const std::vector<std::uint32_t>* Painter::pixels(Picture picture, int width, int height) {
    const auto index = static_cast<std::size_t>(picture);
    Scaled& scaled = pictures_[index];
    if (!scaled.pixels.empty() && scaled.width == width && scaled.height == height) {
        return &scaled.pixels;
    }
    scaled = Scaled{};
    if (!sources_[index] || width <= 0 || height <= 0) {
        return nullptr;
    }
    // Scaled once to the size it is drawn at, by our own filter rather than
    // WIC's: Wine's Fant scaler moves the edges by up to a pixel.
    UINT source_width = 0;
    UINT source_height = 0;
    if (FAILED(sources_[index]->GetSize(&source_width, &source_height)) || source_width == 0 || source_height == 0) {
        return nullptr;
    }
    std::vector<std::uint32_t> source(static_cast<std::size_t>(source_width) * source_height);
    if (FAILED(sources_[index]->CopyPixels(nullptr, source_width * 4, static_cast<UINT>(source.size() * 4),
                                           reinterpret_cast<BYTE*>(source.data())))) {
        return nullptr;
    }
    scaled.width = width;
    scaled.height = height;
    scaled.pixels = resampled(source, static_cast<int>(source_width), static_cast<int>(source_height), width, height);
    return &scaled.pixels;
}

void Painter::picture(Picture picture, Rect rect, float opacity) {
    // As the host's toolkit draws a picture given a source size: scaled
    // when loaded to its size in logical pixels, whatever the display's
    // scale, then stretched linearly over its exact rectangle in physical
    // pixels, which at 125 % starts and ends on half pixels.
    const int width = static_cast<int>(std::lround(rect.width));
    const int height = static_cast<int>(std::lround(rect.height));
    const std::vector<std::uint32_t>* source = pixels(picture, width, height);
    opacity *= fade_opacity();
    if (source == nullptr || bits_ == nullptr || opacity <= 0) {
        return;
    }
    if (graphics_) {
        graphics_->Flush(Gdiplus::FlushIntentionSync);
    }
    GdiFlush();
    const RECT area = pixel_area(rect);
    if (area.right <= area.left || area.bottom <= area.top) {
        return;
    }
    // Where each target pixel's centre falls in the scaled picture: the
    // pixel it lies in and how far towards the next one.
    struct Sample {
        int at = 0;
        int next = 0;
        float t = 0;
    };
    const auto samples = [](LONG from, LONG to, double start, double length, int size) {
        std::vector<Sample> out;
        for (LONG i = from; i < to; ++i) {
            const double u = std::clamp((i + 0.5 - start) * size / length - 0.5, 0.0, static_cast<double>(size - 1));
            Sample s;
            s.at = static_cast<int>(std::floor(u));
            s.next = std::min(s.at + 1, size - 1);
            s.t = static_cast<float>(u - s.at);
            out.push_back(s);
        }
        return out;
    };
    const std::vector<Sample> columns = samples(area.left, area.right, static_cast<double>(rect.x) * scale_,
                                                static_cast<double>(rect.width) * scale_, width);
    const std::vector<Sample> rows = samples(area.top, area.bottom, static_cast<double>(rect.y) * scale_,
                                             static_cast<double>(rect.height) * scale_, height);
    const float alpha_scale = std::clamp(opacity, 0.0f, 1.0f);
    for (LONG y = area.top; y < area.bottom; ++y) {
        const Sample& row = rows[static_cast<std::size_t>(y - area.top)];
        const std::uint32_t* upper = source->data() + static_cast<std::ptrdiff_t>(row.at) * width;
        const std::uint32_t* lower = source->data() + static_cast<std::ptrdiff_t>(row.next) * width;
        std::uint32_t* out = bits_ + y * stride_;
        for (LONG x = area.left; x < area.right; ++x) {
            const Sample& column = columns[static_cast<std::size_t>(x - area.left)];
            float channel[4];
            for (int c = 0; c < 4; ++c) {
                const auto at = [c](std::uint32_t p) { return static_cast<float>((p >> (8 * c)) & 0xFF); };
                const float top = at(upper[column.at]) + (at(upper[column.next]) - at(upper[column.at])) * column.t;
                const float bottom = at(lower[column.at]) + (at(lower[column.next]) - at(lower[column.at])) * column.t;
                channel[c] = (top + (bottom - top) * row.t) * alpha_scale;
            }
            const int a = static_cast<int>(std::lround(channel[3]));
            if (a == 0) {
                continue;
            }
            std::uint32_t mixed = 0;
            for (int c = 0; c < 3; ++c) {
                const int sc = static_cast<int>(std::lround(channel[c]));
                const int dc = static_cast<int>((out[x] >> (8 * c)) & 0xFF);
                mixed |= static_cast<std::uint32_t>(std::min(255, sc + (dc * (255 - a) + 127) / 255)) << (8 * c);
            }
            out[x] = mixed | (out[x] & 0xFF000000u);
        }
    }
}

void Painter::push_opacity(float opacity, Colour backdrop) { fades_.push_back(Fade{opacity, backdrop}); }

void Painter::pop_opacity() {
    if (!fades_.empty()) {
        fades_.pop_back();
    }
}

// The physical pixels whose centres lie inside: an aliased clip.
RECT Painter::pixel_area(Rect rect) const {
    const auto edge = [this](float v) { return static_cast<LONG>(std::ceil(static_cast<double>(v) * scale_ - 0.5)); };
    RECT area{edge(rect.x), edge(rect.y), edge(rect.right()), edge(rect.bottom())};
    RECT bounds{0, 0, width_, height_};
    if (!clips_.empty()) {
        bounds = clips_.back();
    }
    if (!IntersectRect(&area, &area, &bounds)) {
        return RECT{};
    }
    return area;
}

void Painter::apply_clip() {
    if (!graphics_) {
        return;
    }
    if (clips_.empty()) {
        graphics_->ResetClip();
        return;
    }
    // In device pixels: set without the scale, then the scale again.
    const RECT& c = clips_.back();
    graphics_->ResetTransform();
    graphics_->SetClip(Gdiplus::Rect(c.left, c.top, c.right - c.left, c.bottom - c.top), Gdiplus::CombineModeReplace);
    graphics_->ScaleTransform(scale_, scale_);
}

void Painter::push_clip(Rect rect) {
    clips_.push_back(pixel_area(rect));
    apply_clip();
}

void Painter::pop_clip() {
    if (!clips_.empty()) {
        clips_.pop_back();
    }
    apply_clip();
}

}  // namespace fenwix::ui::win32
