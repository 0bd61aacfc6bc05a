// stage — linear RGBA colour with components in 0..1.
#pragma once

#include <algorithm>
#include <cstdint>

namespace stage {

// A plain value type whose arithmetic treats alpha like the other channels and never clamps, so
// results may leave 0..1 until ToRgba32 brings them back. Equality compares the floats exactly.
struct Color {
    float r = 0, g = 0, b = 0, a = 1;

    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}

    constexpr Color operator+(Color o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
    constexpr Color operator-(Color o) const { return {r - o.r, g - o.g, b - o.b, a - o.a}; }
    // Scales alpha too: white times 0.5 is half transparent. WithAlpha can restore the alpha
    // afterwards.
    constexpr Color operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
    // Component-wise product: a tint applied to a colour.
    constexpr Color operator*(Color o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
    constexpr bool operator==(const Color&) const = default;

    // `t` is not clamped: from black to white, 0.25 gives grey 0.25 and 1.5 overshoots to 1.5.
    static constexpr Color Lerp(Color x, Color y, float t) { return x + (y - x) * t; }
    constexpr Color WithAlpha(float alpha) const { return {r, g, b, alpha}; }

    // 0xRRGGBBAA, each channel rounded from 0..1 (clamped).
    static constexpr Color FromRgba32(std::uint32_t rgba) {
        return {((rgba >> 24) & 0xff) / 255.0f, ((rgba >> 16) & 0xff) / 255.0f,
                ((rgba >> 8) & 0xff) / 255.0f, (rgba & 0xff) / 255.0f};
    }
    constexpr std::uint32_t ToRgba32() const {
        auto channel = [](float v) {
            // Adding 0.5 before the cast rounds to nearest: 0.5 becomes 127.5, then 128 (0x80).
            // Reading that back gives 128/255, about 0.502, so a round trip can shift a channel
            // slightly.
            return static_cast<std::uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
        };
        return channel(r) << 24 | channel(g) << 16 | channel(b) << 8 | channel(a);
    }

    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
    static constexpr Color red() { return {1, 0, 0, 1}; }
    static constexpr Color green() { return {0, 1, 0, 1}; }
    static constexpr Color blue() { return {0, 0, 1, 1}; }
};

}  // namespace stage
