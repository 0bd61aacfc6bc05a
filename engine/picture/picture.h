// stage — a picture in main memory: 8-bit RGBA, rows top to bottom, tightly packed.
//
// The one picture type of the engine: what the photo loader and the PNG decoder produce,
// what a texture's levels hold, what pixel read-back hands back and what the PNG encoder
// writes. A plain value type: any thread may build one, and it is moved, not shared, across
// threads (a worker decodes it, the main thread takes it from the inbox).
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace stage {

// How the colour values are encoded. Photos are sRGB; a texture made from an sRGB picture
// samples it as non-linear colour, and its PNG file says so.
enum class ColorSpace { Srgb, Linear };

struct Rgba8 {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
    bool operator==(const Rgba8&) const = default;
};

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // width * height * 4 bytes
    ColorSpace colorSpace = ColorSpace::Srgb;

    Picture() = default;
    // Every pixel transparent black.
    Picture(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h * 4, 0) {}
    Picture(int w, int h, std::vector<std::uint8_t> rgba, ColorSpace space = ColorSpace::Srgb)
        : width(w), height(h), pixels(std::move(rgba)), colorSpace(space) {}

    bool empty() const { return width <= 0 || height <= 0; }
    // Whether the pixel count matches the size (a picture built by hand may not).
    bool consistent() const {
        return !empty() && pixels.size() == static_cast<std::size_t>(width) * height * 4;
    }
    std::size_t stride() const { return static_cast<std::size_t>(width) * 4; }
    std::uint8_t* row(int y) { return pixels.data() + y * stride(); }
    const std::uint8_t* row(int y) const { return pixels.data() + y * stride(); }
    Rgba8 At(int x, int y) const {
        const std::uint8_t* p = row(y) + x * 4;
        return {p[0], p[1], p[2], p[3]};
    }
    void Set(int x, int y, Rgba8 c) {
        std::uint8_t* p = row(y) + x * 4;
        p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
    }
};

// Borrowed RGBA8 pixels, rows top to bottom; `stride` in bytes (0: width × 4).
struct PixelView {
    int width = 0;
    int height = 0;
    const std::uint8_t* pixels = nullptr;
    int stride = 0;
    int rowBytes() const { return stride ? stride : width * 4; }
};

}  // namespace stage
