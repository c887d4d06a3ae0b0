#pragma once

#include <windows.h>
#include <dwrite.h>
#include <wincodec.h>

#include <array>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "installer/design_tokens.h"

namespace Gdiplus {
class Brush;
class Graphics;
}  // namespace Gdiplus

namespace fenwix::ui::win32 {

// A colour of the look in floating point, with straight alpha.
struct Colour {
    float r = 0;
    float g = 0;
    float b = 0;
    float a = 0;

    static constexpr Colour from(Rgba c) {
        return Colour{c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
    }
    static constexpr Colour transparent() { return Colour{}; }
    // The mix of two colours at t, channel by channel, as a colour animation runs.
    static constexpr Colour mix(Colour from, Colour to, float t) {
        return Colour{from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t, from.b + (to.b - from.b) * t,
                      from.a + (to.a - from.a) * t};
    }
    constexpr Colour with_opacity(float opacity) const { return Colour{r, g, b, a * opacity}; }
    // This colour painted over an opaque one.
    constexpr Colour over(Colour under) const {
        return Colour{r * a + under.r * (1 - a), g * a + under.g * (1 - a), b * a + under.b * (1 - a), 1.0f};
    }
    bool operator==(const Colour&) const = default;
};

// A rectangle in logical pixels.
struct Rect {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;

    float right() const { return x + width; }
    float bottom() const { return y + height; }
    bool contains(float px, float py) const { return px >= x && py >= y && px < right() && py < bottom(); }
    Rect inset(float by) const { return Rect{x + by, y + by, width - 2 * by, height - 2 * by}; }
    bool operator==(const Rect&) const = default;
};

struct Point {
    float x = 0;
    float y = 0;
};

enum class Align { Left, Centre, Right };

struct TextStyle {
    float size = 13;
    int weight = 400;
    Colour colour;
    Align align = Align::Left;
    bool wrap = false;
    // One line cut with an ellipsis at its end when it does not fit.
    bool ellipsis = false;
};

// The pictures of the window, from the program's resources.
enum class Picture { Logo, Minimize, Maximize, Restore, Close };
inline constexpr std::size_t PICTURE_COUNT = 5;

// Releases a COM interface when it goes out of scope.
template <typename Interface>
class Com {
public:
    Com() = default;
    Com(const Com&) = delete;
    Com& operator=(const Com&) = delete;
    Com(Com&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    Com& operator=(Com&& other) noexcept {
        std::swap(object_, other.object_);
        return *this;
    }
    ~Com() { reset(); }
    void reset() {
        if (object_ != nullptr) {
            object_->Release();
            object_ = nullptr;
        }
    }
    Interface** out() {
        reset();
        return &object_;
    }
    Interface* get() const { return object_; }
    Interface* operator->() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }

private:
    Interface* object_ = nullptr;
};

// What the painter reads from the system before it can draw, read on a
// worker while the UI thread makes its first windows (under Wine that
// thread waits there for the desktop process to start): the system's font
// collection and the pictures decoded to pixels. Nothing crosses to the UI
// thread but DirectWrite's objects, which belong to no COM apartment, and
// plain pixels: the worker's apartment and its WIC objects stay on it.
class PainterPreparation {
public:
    // A picture decoded: premultiplied BGRA, rows top-down, no padding.
    struct Decoded {
        UINT width = 0;
        UINT height = 0;
        std::vector<BYTE> pixels;
    };
    struct Read {
        Com<IDWriteFactory> write_factory;
        Com<IDWriteFontCollection> fonts;
        std::array<std::optional<Decoded>, PICTURE_COUNT> pictures;
    };

    // Starts the worker. A worker that cannot start leaves everything to
    // Painter::create.
    PainterPreparation();
    ~PainterPreparation();
    PainterPreparation(const PainterPreparation&) = delete;
    PainterPreparation& operator=(const PainterPreparation&) = delete;

    // Waits for the worker and hands over what it read; empty after the first
    // call.
    Read take();

private:
    std::thread worker_;
    Read read_;
};

// Draws the window in logical pixels into a 32-bit DIB section: shapes
// with GDI+, text laid out by DirectWrite and rendered through its GDI
// interop bitmap target, pictures decoded by WIC and scaled here. No Direct2D:
// under Wine it runs on Direct3D, OpenGL and a software renderer, which cost
// a quarter of a second and some 235 MiB before the first frame.
class Painter {
public:
    // What `prepared` holds is used as it is; the rest is read here.
    static std::expected<std::unique_ptr<Painter>, std::string> create(PainterPreparation::Read prepared = {});
    ~Painter();
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    // The face the window's text uses: the first of the look's families that
    // the system has (Wine, for one, has no "Segoe UI").
    const std::wstring& family() const { return family_; }

    // Draws into `dc` (a bitmap of `width` by `height` physical pixels) at
    // `scale` physical pixels per logical one, between begin and end.
    bool begin(HDC dc, int width, int height, float scale);
    // The scale text is measured at (begin sets it too).
    void set_scale(float scale);
    void end();

    void fill(Rect rect, Colour colour, float radius = 0);
    // Gradients take opaque colours only: the callers mix each stop over
    // what lies beneath it (Colour::over); the gradients here blend
    // linearly, so on a plain background that is the same picture.
    void fill_vertical_gradient(Rect rect, Colour top, Colour bottom, float radius = 0);
    // A one-pixel border inside `rect`.
    void border(Rect rect, Colour colour, float radius = 0);
    // The light edge: a 135-degree gradient from the top-left corner to the
    // bottom-right one, as a one-pixel border, or filling the rectangle.
    void edge_border(Rect rect, Colour start, Colour end, float radius);
    void edge_fill(Rect rect, Colour start, Colour end);
    void polyline(std::span<const Point> points, float stroke, Colour colour);
    void text(std::wstring_view text, Rect rect, const TextStyle& style);
    // The height that wrapped text takes in `width`, and the natural width of one line.
    float text_height(std::wstring_view text, float width, const TextStyle& style);
    float text_width(std::wstring_view text, const TextStyle& style);
    // The height of one line of text in this style, as a text item is laid out.
    float line_height(const TextStyle& style);
    void picture(Picture picture, Rect rect, float opacity);

    // What follows is drawn at `opacity` over `backdrop` (opaque), until
    // pop_opacity. Each shape is faded on its own (there is no layer to
    // fade as one), which is the same picture where they do not overlap.
    void push_opacity(float opacity, Colour backdrop);
    void pop_opacity();
    void push_clip(Rect rect);
    void pop_clip();

private:
    Painter() = default;
    IDWriteTextFormat* format(const TextStyle& style);
    Rect snapped(Rect rect) const;
    // A line's ascent and descent in this style, in logical pixels, their sum
    // a whole logical pixel as the host's toolkit lays text out; lines are
    // that far apart.
    struct LineMetrics {
        float ascent = 0;
        float descent = 0;
    };
    LineMetrics line_metrics(const TextStyle& style);
    void find_weights();
    int weight_of(int wanted) const;
    // The colour with the faded groups' opacities applied.
    Colour faded(Colour colour) const;
    // Mixes a gradient's stop towards the faded groups' backdrops.
    Colour faded_stop(Colour colour) const;
    float fade_opacity() const;
    void fill_ring(Rect rect, float radius, const Gdiplus::Brush& brush);
    void fill_shape(Rect rect, float radius, const Gdiplus::Brush& brush);
    const std::vector<std::uint32_t>* pixels(Picture picture, int width, int height);
    // The physical pixels whose centres lie in `rect`, within the clips and the buffer.
    RECT pixel_area(Rect rect) const;
    void apply_clip();
    bool ensure_text_target(int width, int height);

    Com<IDWriteFactory> write_factory_;
    Com<IDWriteGdiInterop> gdi_interop_;
    Com<IDWriteBitmapRenderTarget> text_target_;
    Com<IDWriteRenderingParams> text_params_;
    int text_width_ = 0;
    int text_height_ = 0;
    Com<IWICImagingFactory> imaging_;
    ULONG_PTR gdiplus_token_ = 0;
    std::unique_ptr<Gdiplus::Graphics> graphics_;
    HDC dc_ = nullptr;
    // The buffer's pixels, rows top-down, `stride_` pixels apart.
    std::uint32_t* bits_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    std::ptrdiff_t stride_ = 0;
    std::wstring family_;
    float scale_ = 1;
    struct Fade {
        float opacity = 1;
        Colour backdrop;
    };
    std::vector<Fade> fades_;
    std::vector<RECT> clips_;
    bool com_initialised_ = false;
    std::map<std::pair<int, int>, Com<IDWriteTextFormat>> formats_;
    std::map<std::pair<int, int>, LineMetrics> metrics_;
    Com<IDWriteFontCollection> fonts_;
    UINT32 family_index_ = 0;
    bool family_found_ = false;
    std::vector<int> weights_;
    // Each picture scaled once to the size it is drawn at, in physical
    // pixels: premultiplied BGRA, rows top-down.
    struct Scaled {
        int width = 0;
        int height = 0;
        std::vector<std::uint32_t> pixels;
    };
    std::array<Scaled, PICTURE_COUNT> pictures_;
    std::array<Com<IWICBitmapSource>, PICTURE_COUNT> sources_;
};

}  // namespace fenwix::ui::win32
