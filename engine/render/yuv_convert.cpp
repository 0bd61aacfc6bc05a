/*
 * Converts RGBA rows to limited-range Y, U and V planes with integer arithmetic. For() turns the
 * chosen matrix into fixed-point coefficients, then one pass writes luma per pixel and a second
 * writes chroma per 2×2 block. Both passes read through the same row lookup, which flips the image
 * vertically. Alpha is ignored.
 */
#include "engine/render/yuv_convert.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace stage {

namespace {

constexpr int kShift = 14;  // fixed-point fraction bits of the coefficients

struct Coefficients {
    int y[3], u[3], v[3];
};

Coefficients For(YuvMatrix matrix) {
    // Limited range squeezes luma into 219 steps and chroma into 224, so the scaling is folded
    // into the coefficients.
    const double s = 219.0 / 255.0, c = 224.0 / 255.0;
    const bool bt601 = matrix == YuvMatrix::Bt601;
    const double y[3] = {bt601 ? 0.299 : 0.2126, bt601 ? 0.587 : 0.7152, bt601 ? 0.114 : 0.0722};
    const double u[3] = {bt601 ? -0.168736 : -0.114572, bt601 ? -0.331264 : -0.385428, 0.5};
    const double v[3] = {0.5, bt601 ? -0.418688 : -0.454153, bt601 ? -0.081312 : -0.045847};
    Coefficients k{};
    for (int i = 0; i < 3; ++i) {
        k.y[i] = static_cast<int>(std::lround(y[i] * s * (1 << kShift)));
        k.u[i] = static_cast<int>(std::lround(u[i] * c * (1 << kShift)));
        k.v[i] = static_cast<int>(std::lround(v[i] * c * (1 << kShift)));
    }
    return k;
}

std::uint8_t Clamp(int value) {
    return static_cast<std::uint8_t>(std::clamp(value, 0, 255));
}

}  // namespace

void ConvertRgbaToYuv420(const std::uint8_t* rgba, int width, int height, YuvMatrix matrix,
                         YuvFrame& frame) {
    const Coefficients k = For(matrix);
    frame.width = width;
    frame.height = height;
    const int cw = frame.chromaWidth(), ch = frame.chromaHeight();
    frame.y.resize(static_cast<std::size_t>(width) * height);
    frame.u.resize(static_cast<std::size_t>(cw) * ch);
    frame.v.resize(static_cast<std::size_t>(cw) * ch);
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    // Maps a row counted from the top to its place in bottom-first storage: with height 4, row 0
    // starts at 3 × stride.
    auto row = [&](int top) { return rgba + stride * static_cast<std::size_t>(height - 1 - top); };

    // The offset 16 plus half a unit, so the shift rounds to nearest. In BT.601, black gives 16
    // and white (255 × 14071 + 270336) >> 14 = 235.
    const int yBias = (16 << kShift) + (1 << (kShift - 1));
    for (int r = 0; r < height; ++r) {
        const std::uint8_t* p = row(r);
        std::uint8_t* out = frame.y.data() + static_cast<std::size_t>(r) * width;
        for (int x = 0; x < width; ++x, p += 4)
            out[x] = Clamp((k.y[0] * p[0] + k.y[1] * p[1] + k.y[2] * p[2] + yBias) >> kShift);
    }
    // Sums of four pixels: two more fraction bits.
    const int cBias = (128 << (kShift + 2)) + (1 << (kShift + 1));
    for (int r = 0; r < ch; ++r) {
        const std::uint8_t* a = row(2 * r);
        // For an odd height the last row pairs with itself, so the sum still holds four samples.
        const std::uint8_t* b = row(std::min(2 * r + 1, height - 1));
        std::uint8_t* outU = frame.u.data() + static_cast<std::size_t>(r) * cw;
        std::uint8_t* outV = frame.v.data() + static_cast<std::size_t>(r) * cw;
        for (int x = 0; x < cw; ++x) {
            const std::size_t x0 = static_cast<std::size_t>(2 * x) * 4;
            const std::size_t x1 = static_cast<std::size_t>(std::min(2 * x + 1, width - 1)) * 4;
            const int sr = a[x0] + a[x1] + b[x0] + b[x1];
            const int sg = a[x0 + 1] + a[x1 + 1] + b[x0 + 1] + b[x1 + 1];
            const int sb = a[x0 + 2] + a[x1 + 2] + b[x0 + 2] + b[x1 + 2];
            // The wider shift also divides by four. The bias outweighs the most negative sum, so
            // the shifted value stays positive; BT.601 blue gives U = 240 and yellow 16.
            outU[x] = Clamp((k.u[0] * sr + k.u[1] * sg + k.u[2] * sb + cBias) >> (kShift + 2));
            outV[x] = Clamp((k.v[0] * sr + k.v[1] * sg + k.v[2] * sb + cBias) >> (kShift + 2));
        }
    }
}

}  // namespace stage
