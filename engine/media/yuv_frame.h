// stage — one video frame in YUV 4:2:0 (I420), the encoder's input.
//
// Three planes, luma at full size and the two chroma planes at half size rounded up, each
// with its own stride. Values are BT.709 with limited ("TV") range, which is what the
// recorder tags its stream with: whoever converts from RGB (the renderer's GPU pass, or
// ConvertRgbaToYuv420 below) must use the same matrix. A plain value type, moved into the
// recorder's queue.
#pragma once

#include <cstdint>
#include <vector>

namespace stage {

struct YuvFrame {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> y, u, v;
    int yStride = 0, uStride = 0, vStride = 0;

    YuvFrame() = default;
    // Tightly packed planes of the right size, contents zero.
    YuvFrame(int w, int h)
        : width(w), height(h), y(static_cast<std::size_t>(w) * h), u(ChromaSize(w, h)), v(ChromaSize(w, h)),
          yStride(w), uStride((w + 1) / 2), vStride((w + 1) / 2) {}

    int chromaWidth() const { return (width + 1) / 2; }
    int chromaHeight() const { return (height + 1) / 2; }
    bool empty() const { return width <= 0 || height <= 0; }

    static std::size_t ChromaSize(int w, int h) { return static_cast<std::size_t>((w + 1) / 2) * ((h + 1) / 2); }
};

}  // namespace stage
