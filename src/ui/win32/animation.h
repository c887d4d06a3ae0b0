#pragma once

#include <algorithm>
#include <chrono>
#include <cmath>

#include "installer/design_tokens.h"
#include "ui/win32/painter.h"

namespace fenwix::ui::win32 {

using Clock = std::chrono::steady_clock;

// The y of a cubic Bézier easing curve at x (both 0 to 1), as CSS defines it.
inline double ease(const CubicBezier& curve, double x) {
    const auto at = [](double p1, double p2, double t) {
        const double u = 1 - t;
        return 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t;
    };
    double low = 0;
    double high = 1;
    double t = x;
    for (int i = 0; i < 40; ++i) {  // x(t) rises monotonically for these curves
        t = (low + high) / 2;
        (at(curve.x1, curve.x2, t) < x ? low : high) = t;
    }
    return at(curve.y1, curve.y2, t);
}

// A value that moves to each new target over a fixed time, from wherever it
// is when the target changes, as a property animation does.
template <typename Value>
class Animated {
public:
    explicit Animated(Value value = {}) : from_(value), to_(value) {}

    // duration and delay in milliseconds; no curve: linear.
    void set(Value target, Clock::time_point now, int duration_ms, int delay_ms = 0,
             const CubicBezier* curve = nullptr) {
        if (target == to_) {
            return;
        }
        from_ = value(now);
        to_ = target;
        start_ = now + std::chrono::milliseconds(delay_ms);
        duration_ = std::chrono::milliseconds(duration_ms);
        curve_ = curve != nullptr ? *curve : CubicBezier{};
        eased_ = curve != nullptr;
    }
    // Jumps to the target: the state a window is made in is not animated.
    void jump(Value target) {
        from_ = target;
        to_ = target;
        duration_ = {};
    }

    Value value(Clock::time_point now) const {
        const double t = progress(now);
        return t >= 1 ? to_ : mix(from_, to_, static_cast<float>(eased_ ? ease(curve_, t) : t));
    }
    Value target() const { return to_; }
    bool running(Clock::time_point now) const { return progress(now) < 1; }

private:
    double progress(Clock::time_point now) const {
        if (duration_.count() <= 0 || now >= start_ + duration_) {
            return 1;
        }
        if (now <= start_) {
            return 0;
        }
        return std::chrono::duration<double>(now - start_) / duration_;
    }
    static Colour mix(Colour from, Colour to, float t) { return Colour::mix(from, to, t); }
    static float mix(float from, float to, float t) { return from + (to - from) * t; }

    Value from_;
    Value to_;
    Clock::time_point start_{};
    Clock::duration duration_{};
    CubicBezier curve_{};
    bool eased_ = false;
};

}  // namespace fenwix::ui::win32
