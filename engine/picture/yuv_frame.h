// stage — a video frame on its way to the encoder: YUV 4:2:0 planes, or RGBA rows that the
// encoder's thread converts into them.
//
// YuvReadback tags each frame with the path that made it: the GPU pass hands over planes,
// the CPU path the RGBA rows as drawn, so that the conversion runs on the encoder thread
// and not on the main thread. ConvertToPlanes (rgba_to_yuv.h) turns the second kind into
// the first. A plain value: moved, not shared, across threads.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/picture/yuv_coefficients.h"

namespace stage {

enum class YuvFrameKind {
    Planes,    // y, u and v hold the frame (the GPU pass made them, or a conversion did)
    RgbaRows,  // rgba holds the frame as drawn, bottom row first, still to be converted
};

struct YuvFrame {
    int width = 0, height = 0;  // the luma size; chroma is (width + 1) / 2 × (height + 1) / 2
    YuvFrameKind kind = YuvFrameKind::Planes;
    YuvMatrix matrix = YuvMatrix::Bt709;
    std::vector<std::uint8_t> y, u, v;  // Planes: tightly packed, rows top to bottom
    std::vector<std::uint8_t> rgba;     // RgbaRows: width × height × 4 bytes
    std::int64_t tag = 0;
    int chromaWidth() const { return (width + 1) / 2; }
    int chromaHeight() const { return (height + 1) / 2; }
};

}  // namespace stage
