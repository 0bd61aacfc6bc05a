// stage — a picture in main memory: 8-bit RGBA, rows top to bottom, tightly packed.
//
// What the photo loader produces and the PNG writer consumes; the renderer uploads it into
// a texture. A plain value type: any thread may build one, and it is moved, not shared,
// across threads (a worker decodes it, the main thread takes it from the inbox).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace stage {

struct Rgba8 {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
    bool operator==(const Rgba8&) const = default;
};

struct Bitmap {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // width * height * 4 bytes
    // The colour values are sRGB-encoded (photos always are); a texture made from it samples
    // them as non-linear colour.
    bool srgb = true;

    Bitmap() = default;
    Bitmap(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h * 4, 0) {}

    bool empty() const { return width <= 0 || height <= 0; }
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

}  // namespace stage
