#pragma once

#include <windows.h>
#include <d2d1.h>
#include <dwrite.h>
#include <wincodec.h>

#include <array>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "installer/design_tokens.h"

namespace fenwix::ui::win32 {

// A colour of the look in the form Direct2D takes it, with straight alpha.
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

// Draws the window in logical pixels with Direct2D and DirectWrite into a
// device context (a DC render target: under Wine a window render target drawn
// through OpenGL paints over the child controls), and the pictures through WIC.
class Painter {
public:
    static std::expected<std::unique_ptr<Painter>, std::string> create();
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
    // Gradients take opaque colours only: Wine's Direct2D draws a gradient's
    // translucent stops as if they were opaque. The callers mix each stop
    // over what lies beneath it (Colour::over); the gradients here blend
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
    // pop_opacity. Each shape is faded on its own (Wine's Direct2D has no
    // layer opacity), which is the same picture where they do not overlap.
    void push_opacity(float opacity, Colour backdrop);
    void pop_opacity();
    void push_clip(Rect rect);
    void pop_clip();

private:
    Painter() = default;
    IDWriteTextFormat* format(const TextStyle& style);
    Rect snapped(Rect rect) const;
    // A line's ascent and descent in this style, each rounded to whole
    // pixels as the host's toolkit lays text out; lines are that far apart.
    struct LineMetrics {
        float ascent = 0;
        float descent = 0;
    };
    LineMetrics line_metrics(const TextStyle& style);
    void find_weights();
    int weight_of(int wanted) const;
    ID2D1SolidColorBrush* brush(Colour colour);
    ID2D1LinearGradientBrush* gradient(D2D1_POINT_2F from, D2D1_POINT_2F to, Colour start, Colour end);
    void fill_ring(Rect rect, float radius, ID2D1Brush* brush);
    ID2D1Bitmap* bitmap(Picture picture, int width, int height);

    Com<ID2D1Factory> factory_;
    Com<ID2D1DCRenderTarget> target_;
    Com<IDWriteFactory> write_factory_;
    Com<IWICImagingFactory> imaging_;
    Com<ID2D1SolidColorBrush> brush_;
    std::wstring family_;
    float scale_ = 1;
    struct Fade {
        float opacity = 1;
        Colour backdrop;
    };
    std::vector<Fade> fades_;
    Com<ID2D1GradientStopCollection> stops_;
    Com<ID2D1LinearGradientBrush> gradient_;
    bool com_initialised_ = false;
    std::map<std::pair<int, int>, Com<IDWriteTextFormat>> formats_;
    std::map<std::pair<int, int>, LineMetrics> metrics_;
    Com<IDWriteFontCollection> fonts_;
    UINT32 family_index_ = 0;
    bool family_found_ = false;
    std::vector<int> weights_;
    // Each picture scaled once to the size it is drawn at, in physical pixels.
    struct Scaled {
        int width = 0;
        int height = 0;
        Com<ID2D1Bitmap> bitmap;
    };
    std::array<Scaled, PICTURE_COUNT> pictures_;
    std::array<Com<IWICBitmapSource>, PICTURE_COUNT> sources_;
};

}  // namespace fenwix::ui::win32
