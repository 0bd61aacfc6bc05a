// The conversion is compiled once per vector target (foreach_target.h includes this file
// again for each) and the best one the machine has is chosen at the first call.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "engine/picture/rgba_to_yuv.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#ifndef PULSEREEL_PICTURE_RGBA_TO_YUV_SHARED
#define PULSEREEL_PICTURE_RGBA_TO_YUV_SHARED

#include <algorithm>
#include <bit>
#include <cmath>
#include <stdexcept>
#include <string>

#include "engine/picture/rgba_to_yuv.h"

namespace stage {

namespace {

// The vector code reads a pixel's four bytes as one 32-bit lane, red in the low byte.
static_assert(std::endian::native == std::endian::little,
              "the vector conversion reads RGBA pixels as little-endian 32-bit words");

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

HWY_INLINE std::uint8_t Clamp(int value) {
    return static_cast<std::uint8_t>(std::clamp(value, 0, 255));
}

// The biases add the offsets (16 and 128 code values) and round to nearest. Chroma is
// computed from the sum of four pixels, which carries two more fraction bits.
constexpr int kLumaBias = (static_cast<int>(kLumaOffset) << kShift) + (1 << (kShift - 1));
constexpr int kChromaBias = (static_cast<int>(kChromaOffset) << (kShift + 2)) + (1 << (kShift + 1));

// The planes one conversion writes, tightly packed.
struct PlanePointers {
    std::uint8_t* y;
    std::uint8_t* u;
    std::uint8_t* v;
};

}  // namespace

}  // namespace stage

#endif  // PULSEREEL_PICTURE_RGBA_TO_YUV_SHARED

HWY_BEFORE_NAMESPACE();
namespace stage {
namespace HWY_NAMESPACE {
namespace {

namespace hn = hwy::HWY_NAMESPACE;

// One lane per pixel: its RGBA bytes as a 32-bit word, computed on as signed 32-bit values,
// which hold the fixed-point sums exactly. Demoting to bytes saturates, which is the clamp.
using PixelTag = hn::ScalableTag<std::uint32_t>;
using SumTag = hn::RebindToSigned<PixelTag>;
using ByteTag = hn::Repartition<std::uint8_t, PixelTag>;  // the same pixels as bytes
using SampleTag = hn::Rebind<std::uint8_t, PixelTag>;     // one output byte per lane

// The pixels the vectors leave are converted one at a time by these, compiled for each target
// like the rest. Called from AVX code into a function built for the baseline, GCC 12 leaves
// out the vzeroupper before the call and before returning; the dirty upper halves then slowed
// the thread's later SSE code (an SSE4 conversion after an AVX2 one: 0.5 ms became 2.0).
std::uint8_t LumaOf(const FixedCoefficients& k, const std::uint8_t* p) {
    return Clamp((k.y[0] * p[0] + k.y[1] * p[1] + k.y[2] * p[2] + kLumaBias) >> kShift);
}

std::uint8_t ChromaOf(const int (&k)[3], int sumR, int sumG, int sumB) {
    return Clamp((k[0] * sumR + k[1] * sumG + k[2] * sumB + kChromaBias) >> (kShift + 2));
}

// Chroma samples [first, chromaWidth) of one chroma row from luma rows `a` and `b`: what is
// left after the vectors, and the last column of an odd width (its pixel counted twice).
void ChromaTail(const std::uint8_t* a, const std::uint8_t* b, int width, int first,
                const FixedCoefficients& k, std::uint8_t* outU, std::uint8_t* outV) {
    for (int x = first; x < (width + 1) / 2; ++x) {
        const std::size_t x0 = static_cast<std::size_t>(2 * x) * 4;
        const std::size_t x1 = static_cast<std::size_t>(std::min(2 * x + 1, width - 1)) * 4;
        const int sr = a[x0] + a[x1] + b[x0] + b[x1];
        const int sg = a[x0 + 1] + a[x1 + 1] + b[x0 + 1] + b[x1 + 1];
        const int sb = a[x0 + 2] + a[x1 + 2] + b[x0 + 2] + b[x1 + 2];
        outU[x] = ChromaOf(k.u, sr, sg, sb);
        outV[x] = ChromaOf(k.v, sr, sg, sb);
    }
}

#if HWY_TARGET != HWY_SCALAR

hn::Vec<PixelTag> LoadPixels(const std::uint8_t* p) {
    return hn::BitCast(PixelTag(), hn::LoadU(ByteTag(), p));
}

// Pixels [0, width) of one row: the vectors, then the pixels left over one at a time.
void LumaRow(const std::uint8_t* HWY_RESTRICT p, int width, const FixedCoefficients& k,
             std::uint8_t* HWY_RESTRICT out) {
    const PixelTag du;
    const SumTag di;
    const int lanes = static_cast<int>(hn::Lanes(du));
    const auto byte = hn::Set(du, 0xFFu);
    const auto kr = hn::Set(di, k.y[0]), kg = hn::Set(di, k.y[1]), kb = hn::Set(di, k.y[2]);
    const auto bias = hn::Set(di, kLumaBias);
    int x = 0;
    for (; x + lanes <= width; x += lanes) {
        const auto px = LoadPixels(p + static_cast<std::size_t>(x) * 4);
        const auto r = hn::BitCast(di, hn::And(px, byte));
        const auto g = hn::BitCast(di, hn::And(hn::ShiftRight<8>(px), byte));
        const auto b = hn::BitCast(di, hn::And(hn::ShiftRight<16>(px), byte));
        const auto sum =
            hn::Add(hn::Add(hn::Mul(kr, r), hn::Mul(kg, g)), hn::Add(hn::Mul(kb, b), bias));
        hn::StoreU(hn::DemoteTo(SampleTag(), hn::ShiftRight<kShift>(sum)), SampleTag(), out + x);
    }
    for (; x < width; ++x) out[x] = LumaOf(k, p + static_cast<std::size_t>(x) * 4);
}

// One row of U and V from luma rows `a` and `b` (the same row at an odd height's end). The
// vectors take the chroma samples whose two columns both lie inside the row. Red and blue are
// summed together in the two 16-bit halves of a lane: four bytes add up to at most 1020, so
// neither half carries into the other.
void ChromaRow(const std::uint8_t* HWY_RESTRICT a, const std::uint8_t* HWY_RESTRICT b, int width,
               const FixedCoefficients& k, std::uint8_t* HWY_RESTRICT outU,
               std::uint8_t* HWY_RESTRICT outV) {
    const PixelTag du;
    const SumTag di;
    const int lanes = static_cast<int>(hn::Lanes(du));
    const auto redBlue = hn::Set(du, 0x00FF00FFu), green = hn::Set(du, 0x0000FF00u);
    const auto low = hn::Set(du, 0xFFFFu);
    const auto ur = hn::Set(di, k.u[0]), ug = hn::Set(di, k.u[1]), ub = hn::Set(di, k.u[2]);
    const auto vr = hn::Set(di, k.v[0]), vg = hn::Set(di, k.v[1]), vb = hn::Set(di, k.v[2]);
    const auto bias = hn::Set(di, kChromaBias);
    const std::size_t half = hn::Lanes(ByteTag());  // bytes of `lanes` pixels
    int x = 0;
    for (; 2 * (x + lanes) <= width; x += lanes) {
        const std::size_t at = static_cast<std::size_t>(x) * 8;
        const auto a0 = LoadPixels(a + at), a1 = LoadPixels(a + at + half);
        const auto b0 = LoadPixels(b + at), b1 = LoadPixels(b + at + half);
        // Each lane: the two rows' sum of one column, then of the column pair.
        const auto rb0 = hn::Add(hn::And(a0, redBlue), hn::And(b0, redBlue));
        const auto rb1 = hn::Add(hn::And(a1, redBlue), hn::And(b1, redBlue));
        const auto g0 = hn::Add(hn::And(a0, green), hn::And(b0, green));
        const auto g1 = hn::Add(hn::And(a1, green), hn::And(b1, green));
        const auto rb = hn::Add(hn::ConcatEven(du, rb1, rb0), hn::ConcatOdd(du, rb1, rb0));
        const auto gg = hn::Add(hn::ConcatEven(du, g1, g0), hn::ConcatOdd(du, g1, g0));
        const auto sr = hn::BitCast(di, hn::And(rb, low));
        const auto sb = hn::BitCast(di, hn::ShiftRight<16>(rb));
        const auto sg = hn::BitCast(di, hn::ShiftRight<8>(gg));
        const auto u =
            hn::Add(hn::Add(hn::Mul(ur, sr), hn::Mul(ug, sg)), hn::Add(hn::Mul(ub, sb), bias));
        const auto v =
            hn::Add(hn::Add(hn::Mul(vr, sr), hn::Mul(vg, sg)), hn::Add(hn::Mul(vb, sb), bias));
        hn::StoreU(hn::DemoteTo(SampleTag(), hn::ShiftRight<kShift + 2>(u)), SampleTag(), outU + x);
        hn::StoreU(hn::DemoteTo(SampleTag(), hn::ShiftRight<kShift + 2>(v)), SampleTag(), outV + x);
    }
    ChromaTail(a, b, width, x, k, outU, outV);
}

#else  // a single lane gains nothing over the plain loops

void LumaRow(const std::uint8_t* p, int width, const FixedCoefficients& k, std::uint8_t* out) {
    for (int x = 0; x < width; ++x) out[x] = LumaOf(k, p + static_cast<std::size_t>(x) * 4);
}

void ChromaRow(const std::uint8_t* a, const std::uint8_t* b, int width, const FixedCoefficients& k,
               std::uint8_t* outU, std::uint8_t* outV) {
    ChromaTail(a, b, width, 0, k, outU, outV);
}

#endif

}  // namespace

// Row pair by row pair, so that the two rows the chroma row reads are still in the cache
// from their luma rows.
void ConvertRows(const std::uint8_t* top, std::ptrdiff_t stride, int width, int height,
                 const FixedCoefficients& k, PlanePointers out, int firstPair, int lastPair) {
    const int chromaWidth = (width + 1) / 2;
    for (int r = firstPair; r < lastPair && 2 * r < height; ++r) {
        const std::uint8_t* a = top + stride * static_cast<std::ptrdiff_t>(2 * r);
        const std::uint8_t* b = 2 * r + 1 < height ? a + stride : a;
        LumaRow(a, width, k, out.y + static_cast<std::size_t>(2 * r) * width);
        if (b != a) LumaRow(b, width, k, out.y + static_cast<std::size_t>(2 * r + 1) * width);
        const std::size_t chroma = static_cast<std::size_t>(r) * chromaWidth;
        ChromaRow(a, b, width, k, out.u + chroma, out.v + chroma);
    }
}

const char* TargetName() {
    return hwy::TargetName(HWY_TARGET);
}

}  // namespace HWY_NAMESPACE
}  // namespace stage
HWY_AFTER_NAMESPACE();

#if HWY_ONCE

namespace stage {

HWY_EXPORT(ConvertRows);
HWY_EXPORT(TargetName);

YuvFrame BlankYuvFrame(int width, int height) {
    YuvFrame frame;
    frame.width = width;
    frame.height = height;
    frame.y.resize(static_cast<std::size_t>(width) * height);
    frame.u.resize(static_cast<std::size_t>(frame.chromaWidth()) * frame.chromaHeight());
    frame.v.resize(frame.u.size());
    return frame;
}

namespace {

// Sizes the planes and makes `frame` a Planes frame of `matrix`.
PlanePointers PreparePlanes(int width, int height, YuvMatrix matrix, YuvFrame& frame) {
    frame.width = width;
    frame.height = height;
    frame.kind = YuvFrameKind::Planes;
    frame.matrix = matrix;
    frame.y.resize(static_cast<std::size_t>(width) * height);
    frame.u.resize(static_cast<std::size_t>(frame.chromaWidth()) * frame.chromaHeight());
    frame.v.resize(frame.u.size());
    return PlanePointers{frame.y.data(), frame.u.data(), frame.v.data()};
}

}  // namespace

void ConvertRgbaToYuv420(const std::uint8_t* top, std::ptrdiff_t stride, int width, int height,
                         YuvMatrix matrix, YuvFrame& frame) {
    const PlanePointers planes = PreparePlanes(width, height, matrix, frame);
    HWY_DYNAMIC_DISPATCH(ConvertRows)
    (top, stride, width, height, For(matrix), planes, 0, (height + 1) / 2);
}

void PrepareYuvPlanes(int width, int height, YuvMatrix matrix, YuvFrame& frame) {
    PreparePlanes(width, height, matrix, frame);
}

void ConvertRgbaToYuv420Rows(const std::uint8_t* top, std::ptrdiff_t stride, int firstPair,
                             int lastPair, YuvFrame& frame) {
    const std::size_t luma = static_cast<std::size_t>(frame.width) * frame.height;
    const std::size_t chroma = static_cast<std::size_t>(frame.chromaWidth()) * frame.chromaHeight();
    if (frame.kind != YuvFrameKind::Planes || frame.y.size() != luma || frame.u.size() != chroma ||
        frame.v.size() != chroma)
        throw std::invalid_argument("the frame's planes are not prepared for its size");
    const PlanePointers planes{frame.y.data(), frame.u.data(), frame.v.data()};
    HWY_DYNAMIC_DISPATCH(ConvertRows)
    (top, stride, frame.width, frame.height, For(frame.matrix), planes, std::max(firstPair, 0),
     std::min(lastPair, frame.chromaHeight()));
}

const char* RgbaToYuvTargetName() {
    return HWY_DYNAMIC_DISPATCH(TargetName)();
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

namespace detail {

// The conversion as it was first written, one pixel at a time; the vector code must give
// the same bytes.
void ConvertRgbaToYuv420Reference(const std::uint8_t* top, std::ptrdiff_t stride, int width,
                                  int height, YuvMatrix matrix, YuvFrame& frame) {
    const FixedCoefficients k = For(matrix);
    const PlanePointers planes = PreparePlanes(width, height, matrix, frame);
    const int cw = frame.chromaWidth(), ch = frame.chromaHeight();
    auto row = [&](int r) { return top + stride * static_cast<std::ptrdiff_t>(r); };
    for (int r = 0; r < height; ++r) {
        const std::uint8_t* p = row(r);
        std::uint8_t* out = planes.y + static_cast<std::size_t>(r) * width;
        for (int x = 0; x < width; ++x, p += 4)
            out[x] = Clamp((k.y[0] * p[0] + k.y[1] * p[1] + k.y[2] * p[2] + kLumaBias) >> kShift);
    }
    for (int r = 0; r < ch; ++r) {
        const std::uint8_t* a = row(2 * r);
        const std::uint8_t* b = row(std::min(2 * r + 1, height - 1));
        std::uint8_t* outU = planes.u + static_cast<std::size_t>(r) * cw;
        std::uint8_t* outV = planes.v + static_cast<std::size_t>(r) * cw;
        for (int x = 0; x < cw; ++x) {
            const std::size_t x0 = static_cast<std::size_t>(2 * x) * 4;
            const std::size_t x1 = static_cast<std::size_t>(std::min(2 * x + 1, width - 1)) * 4;
            const int sr = a[x0] + a[x1] + b[x0] + b[x1];
            const int sg = a[x0 + 1] + a[x1 + 1] + b[x0 + 1] + b[x1 + 1];
            const int sb = a[x0 + 2] + a[x1 + 2] + b[x0 + 2] + b[x1 + 2];
            outU[x] =
                Clamp((k.u[0] * sr + k.u[1] * sg + k.u[2] * sb + kChromaBias) >> (kShift + 2));
            outV[x] =
                Clamp((k.v[0] * sr + k.v[1] * sg + k.v[2] * sb + kChromaBias) >> (kShift + 2));
        }
    }
}

}  // namespace detail

}  // namespace stage

#endif  // HWY_ONCE
