// stage — RGBA to YUV 4:2:0 on the CPU, through libswscale (its SIMD paths).
//
// The recorder's fallback when a frame arrives as RGBA rather than as YUV from the GPU. It
// uses BT.709 with limited range, the matrix the recorder tags its stream with. One converter per
// size; it keeps its swscale context, so reuse it for every frame. Not thread-safe: one thread.
#pragma once

#include <cstdint>

#include "engine/render/readback.h"  // YuvFrame

struct SwsContext;

namespace stage {

// A frame of `width` × `height` with tightly packed planes, all zero.
YuvFrame BlankYuvFrame(int width, int height);

class RgbaToYuvConverter {
  public:
    RgbaToYuvConverter(int width, int height);
    ~RgbaToYuvConverter();
    RgbaToYuvConverter(const RgbaToYuvConverter&) = delete;
    RgbaToYuvConverter& operator=(const RgbaToYuvConverter&) = delete;

    // `rgba` holds height rows of `stride` bytes, top row first. `out` must be width × height.
    void Convert(const std::uint8_t* rgba, int stride, YuvFrame& out);
    YuvFrame Convert(const std::uint8_t* rgba, int stride);

  private:
    int width_, height_;
    SwsContext* context_ = nullptr;
};

}  // namespace stage
