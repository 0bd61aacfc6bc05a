#include "engine/picture/rgba_to_yuv.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace stage {

namespace {

constexpr int kShift = 14;  // fixed-point fraction bits of the coefficients

struct FixedCoefficients {
    int y[3], u[3], v[3];
};

FixedCoefficients For(YuvMatrix matrix) {
    const YuvCoefficients c = LimitedRangeCoefficients(matrix);
    FixedCoefficients k{};
    for (int i = 0; i < 3; ++i) {
        k.y[i] = static_cast<int>(std::lround(c.y[i] * (1 << kShift)));
        k.u[i] = static_cast<int>(std::lround(c.u[i] * (1 << kShift)));
        k.v[i] = static_cast<int>(std::lround(c.v[i] * (1 << kShift)));
    }
    return k;
}

std::uint8_t Clamp(int value) {
    return static_cast<std::uint8_t>(std::clamp(value, 0, 255));
}

}  // namespace

YuvFrame BlankYuvFrame(int width, int height) {
    YuvFrame frame;
    frame.width = width;
    frame.height = height;
    frame.y.resize(static_cast<std::size_t>(width) * height);
    frame.u.resize(static_cast<std::size_t>(frame.chromaWidth()) * frame.chromaHeight());
    frame.v.resize(frame.u.size());
    return frame;
}

void ConvertRgbaToYuv420(const std::uint8_t* top, std::ptrdiff_t stride, int width, int height,
                         YuvMatrix matrix, YuvFrame& frame) {
    const FixedCoefficients k = For(matrix);
    frame.width = width;
    frame.height = height;
    frame.kind = YuvFrameKind::Planes;
    frame.matrix = matrix;
    const int cw = frame.chromaWidth(), ch = frame.chromaHeight();
    frame.y.resize(static_cast<std::size_t>(width) * height);
    frame.u.resize(static_cast<std::size_t>(cw) * ch);
    frame.v.resize(static_cast<std::size_t>(cw) * ch);
    auto row = [&](int r) { return top + stride * static_cast<std::ptrdiff_t>(r); };

    const int yBias = (static_cast<int>(kLumaOffset) << kShift) + (1 << (kShift - 1));
    for (int r = 0; r < height; ++r) {
        const std::uint8_t* p = row(r);
        std::uint8_t* out = frame.y.data() + static_cast<std::size_t>(r) * width;
        for (int x = 0; x < width; ++x, p += 4)
            out[x] = Clamp((k.y[0] * p[0] + k.y[1] * p[1] + k.y[2] * p[2] + yBias) >> kShift);
    }
    // Sums of four pixels: two more fraction bits.
    const int cBias = (static_cast<int>(kChromaOffset) << (kShift + 2)) + (1 << (kShift + 1));
    for (int r = 0; r < ch; ++r) {
        const std::uint8_t* a = row(2 * r);
        const std::uint8_t* b = row(std::min(2 * r + 1, height - 1));
        std::uint8_t* outU = frame.u.data() + static_cast<std::size_t>(r) * cw;
        std::uint8_t* outV = frame.v.data() + static_cast<std::size_t>(r) * cw;
        for (int x = 0; x < cw; ++x) {
            const std::size_t x0 = static_cast<std::size_t>(2 * x) * 4;
            const std::size_t x1 = static_cast<std::size_t>(std::min(2 * x + 1, width - 1)) * 4;
            const int sr = a[x0] + a[x1] + b[x0] + b[x1];
            const int sg = a[x0 + 1] + a[x1 + 1] + b[x0 + 1] + b[x1 + 1];
            const int sb = a[x0 + 2] + a[x1 + 2] + b[x0 + 2] + b[x1 + 2];
            outU[x] = Clamp((k.u[0] * sr + k.u[1] * sg + k.u[2] * sb + cBias) >> (kShift + 2));
            outV[x] = Clamp((k.v[0] * sr + k.v[1] * sg + k.v[2] * sb + cBias) >> (kShift + 2));
        }
    }
}

void ConvertToPlanes(YuvFrame& frame) {
    if (frame.kind == YuvFrameKind::Planes) return;
    const std::size_t bytes = static_cast<std::size_t>(frame.width) * frame.height * 4;
    if (frame.width <= 0 || frame.height <= 0 || frame.rgba.size() != bytes)
        throw std::invalid_argument("a " + std::to_string(frame.width) + "x" +
                                    std::to_string(frame.height) +
                                    " frame's RGBA rows do not match its size");
    const std::ptrdiff_t stride = static_cast<std::ptrdiff_t>(frame.width) * 4;
    const std::uint8_t* top = frame.rgba.data() + stride * (frame.height - 1);
    ConvertRgbaToYuv420(top, -stride, frame.width, frame.height, frame.matrix, frame);
    std::vector<std::uint8_t>().swap(frame.rgba);
}

}  // namespace stage
