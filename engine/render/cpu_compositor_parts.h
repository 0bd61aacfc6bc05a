// stage — the CPU compositor's own pieces, shared by its files (cpu_compositor.cpp reads
// batches and keeps targets, cpu_quad_painter.cpp draws one quad): the pixel formats, pixman
// images with their owners, a source picture, a quad where it lies and the scratch memory.
// Not for use outside the compositor.
#pragma once

#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/render/cpu_compositor.h"

namespace stage::compositing {

struct Point2 {
    double x = 0, y = 0;
};

// pixman keeps a solid colour's top 8 bits of each channel: the 8-bit value nearest the
// float, as GL rounds, spelled in 16 bits.
inline std::uint16_t Channel(float value) {
    return static_cast<std::uint16_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f) * 257);
}

// Every image here holds its bytes in GL's order (R, G, B, A) but is declared to pixman as
// a8r8g8b8 (B, G, R, A), the format its SIMD fast paths cover: red and blue trade places
// consistently in every image, so the bytes come out as GL's. Solid colours trade them too.
constexpr pixman_format_code_t kRgba = PIXMAN_a8r8g8b8, kRgbx = PIXMAN_x8r8g8b8;

// A solid image; pixman takes each channel as given (masks need channels above alpha).
inline pixman_image_t* Solid(float r, float g, float b, float a) {
    pixman_color_t c{Channel(b), Channel(g), Channel(r), Channel(a)};
    return pixman_image_create_solid_fill(&c);
}

struct ImageRef {
    pixman_image_t* image = nullptr;
    explicit ImageRef(pixman_image_t* i = nullptr) : image(i) {}
    ~ImageRef() {
        if (image) pixman_image_unref(image);
    }
    ImageRef(const ImageRef&) = delete;
    ImageRef& operator=(const ImageRef&) = delete;
};

}  // namespace stage::compositing

namespace stage {

// A picture as pixman reads it. Uploaded pictures are premultiplied once (`image`; an
// opaque one is read where it lies). Straight sources (the glyph atlas, render textures)
// are read as they are, through two views: `colour` (alpha ignored) filtered as a source
// and `image` filtered as a mask (only its alpha counts), which multiplies filtered colour
// by filtered alpha as GL's straight-alpha sampling does.
struct CpuCompositor::Source {
    std::vector<std::uint32_t> pixels;  // own premultiplied copy, when one was needed
    pixman_image_t* image = nullptr;
    pixman_image_t* colour = nullptr;  // straight sources only
    int width = 0, height = 0;
    bool bottomFirst = false;  // rows in GL's order (v = 0 is row 0), not a picture's
    // For each texel row, its first and last texel with alpha (first > last: none), where
    // worked out (tinted texels); empty elsewhere.
    std::vector<std::pair<int, int>> rowSpans;
    ~Source() {
        if (image) pixman_image_unref(image);
        if (colour) pixman_image_unref(colour);
    }
};

// Memory for a quad's temporary images, kept from quad to quad (one set a thread): made
// afresh each time, every large one cost page faults on its first touch and a system call
// to give back, and the band threads' freed ones stayed in their own malloc arenas.
struct CpuCompositor::Scratch {
    std::vector<std::vector<std::uint32_t>> buffers;
    std::size_t used = 0;
    // A width × height image of `format` over the next buffer; `zeroed` when it is drawn
    // into by adding (the others are overwritten whole). Valid until the next Reset().
    pixman_image_t* Image(pixman_format_code_t format, int width, int height, bool zeroed) {
        const int stride = (width * PIXMAN_FORMAT_BPP(format) + 31) / 32 * 4;  // bytes
        const std::size_t words = static_cast<std::size_t>(stride / 4) * height;
        if (used == buffers.size()) buffers.emplace_back();
        std::vector<std::uint32_t>& buffer = buffers[used++];
        if (buffer.size() < words) buffer.resize(words);
        if (zeroed) std::fill_n(buffer.begin(), words, 0u);
        return pixman_image_create_bits(format, width, height, buffer.data(), stride);
    }
    void Reset() { used = 0; }
};

struct CpuCompositor::Quad {
    compositing::Point2 corner[4];  // pixels, bottom row 0
    double toUv[2][3]{};            // pixel centre → (u, v)
    float tint[4]{1, 1, 1, 1};
    float effect = 0;
    float nextLevelWeight = 0;  // trilinear: the share of the next smaller level
    bool additive = false;
    bool axisAligned = false;
    bool point = false;
    bool repeat = false;
};

}  // namespace stage
