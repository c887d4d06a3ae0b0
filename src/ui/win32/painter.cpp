#include "ui/win32/painter.h"

#include <algorithm>
#include <cmath>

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

D2D1_COLOR_F d2d(Colour c) { return D2D1_COLOR_F{c.r, c.g, c.b, c.a}; }
D2D1_RECT_F d2d(Rect r) { return D2D1_RECT_F{r.x, r.y, r.right(), r.bottom()}; }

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

std::expected<std::unique_ptr<Painter>, std::string> Painter::create() {
    std::unique_ptr<Painter> painter(new Painter);
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    painter->com_initialised_ = SUCCEEDED(com);
    // DirectWrite first: Direct2D loads dwrite.dll by name when it makes its
    // first render target, and Wine's Direct2D does so through its own delay
    // import, which looks beside the program before the system folder
    // whatever the process's default library folders say. Loaded here, from
    // the system folder, it is the one Direct2D finds already in the process.
    HRESULT result = DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory),
                                         reinterpret_cast<IUnknown**>(painter->write_factory_.out()));
    if (FAILED(result)) {
        return std::unexpected(hresult_text("DWriteCreateFactory", result));
    }
    result = D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, __uuidof(ID2D1Factory), nullptr,
                               reinterpret_cast<void**>(painter->factory_.out()));
    if (FAILED(result)) {
        return std::unexpected(hresult_text("D2D1CreateFactory", result));
    }
    const D2D1_RENDER_TARGET_PROPERTIES properties{
        D2D1_RENDER_TARGET_TYPE_DEFAULT,
        D2D1_PIXEL_FORMAT{DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_IGNORE},
        96.0f,
        96.0f,
        D2D1_RENDER_TARGET_USAGE_GDI_COMPATIBLE,
        D2D1_FEATURE_LEVEL_DEFAULT};
    result = painter->factory_->CreateDCRenderTarget(&properties, painter->target_.out());
    if (FAILED(result)) {
        return std::unexpected(hresult_text("CreateDCRenderTarget", result));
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
    if (SUCCEEDED(painter->write_factory_->GetSystemFontCollection(fonts.out(), FALSE))) {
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
        painter->sources_[i] = decode_resource(painter->imaging_.get(), PICTURE_RESOURCES[i]);
    }
    return painter;
}

Painter::~Painter() {
    for (auto& scaled : pictures_) {
        scaled.bitmap.reset();
    }
    for (auto& source : sources_) {
        source.reset();
    }
    formats_.clear();
    gradient_.reset();
    stops_.reset();
    fonts_.reset();
    brush_.reset();
    target_.reset();
    imaging_.reset();
    write_factory_.reset();
    factory_.reset();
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

bool Painter::begin(HDC dc, int width, int height, float scale) {
    const RECT area{0, 0, width, height};
    if (FAILED(target_->BindDC(dc, &area))) {
        return false;
    }
    set_scale(scale);
    // Logical pixels in, physical pixels out.
    target_->SetDpi(96.0f * scale, 96.0f * scale);
    target_->SetTextAntialiasMode(D2D1_TEXT_ANTIALIAS_MODE_GRAYSCALE);
    target_->BeginDraw();
    target_->SetTransform(D2D1::IdentityMatrix());
    return true;
}

void Painter::end() {
    if (target_->EndDraw() == static_cast<HRESULT>(D2DERR_RECREATE_TARGET)) {
        brush_.reset();
        for (auto& scaled : pictures_) {
            scaled = Scaled{};
        }
    }
}

ID2D1SolidColorBrush* Painter::brush(Colour colour) {
    for (const Fade& fade : fades_) {
        colour.a *= fade.opacity;
    }
    if (!brush_) {
        target_->CreateSolidColorBrush(d2d(colour), brush_.out());
    } else {
        brush_->SetColor(d2d(colour));
    }
    return brush_.get();
}

void Painter::fill(Rect rect, Colour colour, float radius) {
    if (colour.a <= 0) {
        return;
    }
    rect = snapped(rect);
    if (radius > 0) {
        target_->FillRoundedRectangle(D2D1_ROUNDED_RECT{d2d(rect), radius, radius}, brush(colour));
    } else {
        target_->FillRectangle(d2d(rect), brush(colour));
    }
}

ID2D1LinearGradientBrush* Painter::gradient(D2D1_POINT_2F from, D2D1_POINT_2F to, Colour start, Colour end) {
    // A faded gradient is mixed towards what lies beneath: its stops stay opaque.
    for (auto fade = fades_.rbegin(); fade != fades_.rend(); ++fade) {
        start = Colour::mix(fade->backdrop, start, fade->opacity);
        end = Colour::mix(fade->backdrop, end, fade->opacity);
    }
    const D2D1_GRADIENT_STOP stops[] = {{0.0f, d2d(start)}, {1.0f, d2d(end)}};
    stops_.reset();
    gradient_.reset();
    if (FAILED(target_->CreateGradientStopCollection(stops, 2, stops_.out())) ||
        FAILED(target_->CreateLinearGradientBrush(D2D1_LINEAR_GRADIENT_BRUSH_PROPERTIES{from, to}, stops_.get(),
                                                  gradient_.out()))) {
        return nullptr;
    }
    return gradient_.get();
}

void Painter::fill_vertical_gradient(Rect rect, Colour top, Colour bottom, float radius) {
    rect = snapped(rect);
    if (ID2D1LinearGradientBrush* brush =
            gradient(D2D1_POINT_2F{rect.x, rect.y}, D2D1_POINT_2F{rect.x, rect.bottom()}, top, bottom)) {
        target_->FillRoundedRectangle(D2D1_ROUNDED_RECT{d2d(rect), radius, radius}, brush);
    }
}

namespace {

// A rounded rectangle as one closed figure, corners as cubic Bézier quarter circles.
void add_rounded_figure(ID2D1GeometrySink* sink, Rect r, float radius) {
    radius = std::min({radius, r.width / 2, r.height / 2});
    constexpr float k = 0.5522847f;  // a quarter circle's control point distance
    const float c = radius * (1 - k);
    sink->BeginFigure(D2D1_POINT_2F{r.x + radius, r.y}, D2D1_FIGURE_BEGIN_FILLED);
    sink->AddLine(D2D1_POINT_2F{r.right() - radius, r.y});
    if (radius > 0) {
        sink->AddBezier(D2D1_BEZIER_SEGMENT{{r.right() - c, r.y}, {r.right(), r.y + c}, {r.right(), r.y + radius}});
    }
    sink->AddLine(D2D1_POINT_2F{r.right(), r.bottom() - radius});
    if (radius > 0) {
        sink->AddBezier(D2D1_BEZIER_SEGMENT{
            {r.right(), r.bottom() - c}, {r.right() - c, r.bottom()}, {r.right() - radius, r.bottom()}});
    }
    sink->AddLine(D2D1_POINT_2F{r.x + radius, r.bottom()});
    if (radius > 0) {
        sink->AddBezier(D2D1_BEZIER_SEGMENT{{r.x + c, r.bottom()}, {r.x, r.bottom() - c}, {r.x, r.bottom() - radius}});
    }
    sink->AddLine(D2D1_POINT_2F{r.x, r.y + radius});
    if (radius > 0) {
        sink->AddBezier(D2D1_BEZIER_SEGMENT{{r.x, r.y + c}, {r.x + c, r.y}, {r.x + radius, r.y}});
    }
    sink->EndFigure(D2D1_FIGURE_END_CLOSED);
}

}  // namespace

// A one-pixel ring inside the rectangle's edge, filled as the area between
// two rounded rectangles: straight sides cover their pixels exactly.
void Painter::fill_ring(Rect rect, float radius, ID2D1Brush* brush) {
    const float border_width = 1.0f;
    Com<ID2D1PathGeometry> path;
    Com<ID2D1GeometrySink> sink;
    if (FAILED(factory_->CreatePathGeometry(path.out())) || FAILED(path->Open(sink.out()))) {
        return;
    }
    sink->SetFillMode(D2D1_FILL_MODE_ALTERNATE);
    add_rounded_figure(sink.get(), snapped(rect), radius);
    add_rounded_figure(sink.get(), snapped(rect.inset(border_width)), std::max(0.0f, radius - border_width));
    if (SUCCEEDED(sink->Close())) {
        target_->FillGeometry(path.get(), brush);
    }
}

void Painter::border(Rect rect, Colour colour, float radius) {
    if (colour.a <= 0) {
        return;
    }
    fill_ring(rect, radius, brush(colour));
}

// The colour at (x, y) is the mix at (x + y) / (width + height): a gradient
// along the diagonal whose end is (width + height) / 2 away on each axis.
void Painter::edge_border(Rect rect, Colour start, Colour end, float radius) {
    const float half = (rect.width + rect.height) / 2;
    if (ID2D1LinearGradientBrush* brush =
            gradient(D2D1_POINT_2F{rect.x, rect.y}, D2D1_POINT_2F{rect.x + half, rect.y + half}, start, end)) {
        fill_ring(rect, radius, brush);
    }
}

void Painter::edge_fill(Rect rect, Colour start, Colour end) {
    const float half = (rect.width + rect.height) / 2;
    if (ID2D1LinearGradientBrush* brush =
            gradient(D2D1_POINT_2F{rect.x, rect.y}, D2D1_POINT_2F{rect.x + half, rect.y + half}, start, end)) {
        target_->FillRectangle(d2d(snapped(rect)), brush);
    }
}

void Painter::polyline(std::span<const Point> points, float stroke, Colour colour) {
    if (points.size() < 2) {
        return;
    }
    Com<ID2D1PathGeometry> path;
    Com<ID2D1GeometrySink> sink;
    if (FAILED(factory_->CreatePathGeometry(path.out())) || FAILED(path->Open(sink.out()))) {
        return;
    }
    sink->BeginFigure(D2D1_POINT_2F{points[0].x, points[0].y}, D2D1_FIGURE_BEGIN_HOLLOW);
    for (std::size_t i = 1; i < points.size(); ++i) {
        sink->AddLine(D2D1_POINT_2F{points[i].x, points[i].y});
    }
    sink->EndFigure(D2D1_FIGURE_END_OPEN);
    sink->Close();
    const D2D1_STROKE_STYLE_PROPERTIES round{D2D1_CAP_STYLE_ROUND, D2D1_CAP_STYLE_ROUND, D2D1_CAP_STYLE_ROUND,
                                             D2D1_LINE_JOIN_ROUND, 10.0f, D2D1_DASH_STYLE_SOLID, 0.0f};
    Com<ID2D1StrokeStyle> style;
    factory_->CreateStrokeStyle(&round, nullptr, 0, style.out());
    target_->DrawGeometry(path.get(), brush(colour), stroke, style.get());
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

void Painter::text(std::wstring_view text, Rect rect, const TextStyle& style) {
    if (text.empty() || style.colour.a <= 0) {
        return;
    }
    const LineMetrics m = line_metrics(style);
    Com<IDWriteTextLayout> layout = make_layout(write_factory_.get(), format(style), text, rect.width, rect.height, style, m.ascent, m.descent, scale_);
    if (!layout) {
        return;
    }
    Com<IDWriteInlineObject> ellipsis;
    if (style.ellipsis) {
        write_factory_->CreateEllipsisTrimmingSign(format(style), ellipsis.out());
        const DWRITE_TRIMMING trimming{DWRITE_TRIMMING_GRANULARITY_CHARACTER, 0, 0};
        layout->SetTrimming(&trimming, ellipsis.get());
    }
    target_->DrawTextLayout(D2D1_POINT_2F{rect.x, rect.y}, layout.get(), brush(style.colour),
                            D2D1_DRAW_TEXT_OPTIONS_CLIP);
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
// size, rounded up to a whole pixel, as the host's toolkit sizes a text item;
// the baseline lies the unrounded ascent below the line's top.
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
        // In physical pixels, where the toolkit rounds.
        const float per_unit = style.size * scale_ / static_cast<float>(design.designUnitsPerEm);
        const float ascent = static_cast<float>(design.ascent) * per_unit;
        const float height = std::ceil(static_cast<float>(design.ascent + design.descent) * per_unit - 0.001f);
        metrics.ascent = ascent / scale_;
        metrics.descent = (height - ascent) / scale_;
    }
    metrics_.emplace(key, metrics);
    return metrics;
}

ID2D1Bitmap* Painter::bitmap(Picture picture, int width, int height) {
    const auto index = static_cast<std::size_t>(picture);
    Scaled& scaled = pictures_[index];
    if (scaled.bitmap && scaled.width == width && scaled.height == height) {
        return scaled.bitmap.get();
    }
    scaled = Scaled{};
    if (!sources_[index] || width <= 0 || height <= 0) {
        return nullptr;
    }
    // Scaled down once, with WIC's high-quality filter, to the pixels it covers.
    Com<IWICBitmapScaler> scaler;
    if (FAILED(imaging_->CreateBitmapScaler(scaler.out())) ||
        FAILED(scaler->Initialize(sources_[index].get(), static_cast<UINT>(width), static_cast<UINT>(height),
                                  WICBitmapInterpolationModeFant)) ||
        FAILED(target_->CreateBitmapFromWicBitmap(scaler.get(), nullptr, scaled.bitmap.out()))) {
        scaled.bitmap.reset();
        return nullptr;
    }
    scaled.width = width;
    scaled.height = height;
    return scaled.bitmap.get();
}

void Painter::picture(Picture picture, Rect rect, float opacity) {
    // Square pictures drawn into a square: fitting keeps the whole rectangle.
    const int width = static_cast<int>(std::lround(rect.width * scale_));
    const int height = static_cast<int>(std::lround(rect.height * scale_));
    if (ID2D1Bitmap* drawn = bitmap(picture, width, height)) {
        // On whole physical pixels, so the scaled picture is copied 1:1.
        const float x = std::round(rect.x * scale_) / scale_;
        const float y = std::round(rect.y * scale_) / scale_;
        const D2D1_RECT_F place{x, y, x + static_cast<float>(width) / scale_, y + static_cast<float>(height) / scale_};
        for (const Fade& fade : fades_) {
            opacity *= fade.opacity;
        }
        target_->DrawBitmap(drawn, place, opacity, D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR, nullptr);
    }
}

void Painter::push_opacity(float opacity, Colour backdrop) { fades_.push_back(Fade{opacity, backdrop}); }

void Painter::pop_opacity() {
    if (!fades_.empty()) {
        fades_.pop_back();
    }
}

void Painter::push_clip(Rect rect) { target_->PushAxisAlignedClip(d2d(rect), D2D1_ANTIALIAS_MODE_ALIASED); }
void Painter::pop_clip() { target_->PopAxisAlignedClip(); }

}  // namespace fenwix::ui::win32
