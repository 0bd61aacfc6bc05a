// Bench support: a picture with what a photo gives an encoder or a rasteriser (smooth colour
// fields, rings, grain, optionally soft alpha edges), made without files so every run draws
// the same. Flat colour would compress to almost nothing and measure work a slideshow never
// gives.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace benchsupport {

struct PhotoLikeOptions {
    int width = 1080, height = 1620;
    int cell = 24;  // size of the smooth colour fields, in pixels
    std::uint32_t seed = 2024;
    float ringCentreY = 0.5f;  // the rings' centre, as a fraction of the height
    int ringSpacing = 40;      // pixels between ring edges
    float ringLift = 25;       // how much lighter the rings are
    int fadeEdge = 0;          // > 0: alpha fades out over this many pixels at the border
};

// RGBA8 rows, top first.
inline std::vector<std::uint8_t> PhotoLikePixels(const PhotoLikeOptions& o) {
    const int w = o.width, h = o.height, cell = o.cell;
    std::uint32_t seed = o.seed;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    const int gw = w / cell + 2, gh = h / cell + 2;
    std::vector<float> grid(static_cast<std::size_t>(gw) * gh * 3);
    for (float& g : grid) g = static_cast<float>(next() >> 8) / static_cast<float>(1u << 24);
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int gx = x / cell, gy = y / cell;
            const float fx = static_cast<float>(x % cell) / cell,
                        fy = static_cast<float>(y % cell) / cell;
            std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * w + x) * 4];
            const bool ring =
                static_cast<int>(
                    std::hypot(x - w / 2.0, y - h * static_cast<double>(o.ringCentreY)) /
                    o.ringSpacing) %
                    2 ==
                0;
            for (int c = 0; c < 3; ++c) {
                auto at = [&](int i, int j) {
                    return grid[(static_cast<std::size_t>(j) * gw + i) * 3 + c];
                };
                const float smooth = (at(gx, gy) * (1 - fx) + at(gx + 1, gy) * fx) * (1 - fy) +
                                     (at(gx, gy + 1) * (1 - fx) + at(gx + 1, gy + 1) * fx) * fy;
                const float grain = static_cast<float>(next() >> 28) - 7.5f;
                p[c] = static_cast<std::uint8_t>(
                    std::clamp(40 + 170 * smooth + (ring ? o.ringLift : 0) + grain, 0.0f, 255.0f));
            }
            if (o.fadeEdge > 0) {
                const int edge = std::min(std::min(x, w - 1 - x), std::min(y, h - 1 - y));
                p[3] = static_cast<std::uint8_t>(std::min(255, edge * 255 / o.fadeEdge));
            } else {
                p[3] = 255;
            }
        }
    return pixels;
}

}  // namespace benchsupport
