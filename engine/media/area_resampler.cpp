/*
 * Shrinks a picture in two passes, first along rows and then along columns, using weights that
 * Coverage works out once per axis. Between the passes the pixels are floats with colour
 * multiplied by alpha, and that multiplication is undone only when the final bytes are written.
 * ResizeArea rejects enlargement first, so each output pixel spans at least one source pixel's
 * width.
 */
#include "engine/media/area_resampler.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace stage {
namespace {

// The source pixels that one output pixel covers, with their share of its area.
struct Span {
    int first = 0;
    std::vector<float> weights;
};

// Computes one span per output pixel, with weights that add up to 1 apart from rounding. Shrinking
// 5 pixels to 3 gives a scale of 1.667; output pixel 1 covers 1.667 to 3.333, so first is 1 and
// the weights for source pixels 1, 2 and 3 are 0.2, 0.6 and 0.2.
std::vector<Span> Coverage(int sourceSize, int targetSize) {
    std::vector<Span> spans(targetSize);
    const double scale = static_cast<double>(sourceSize) / targetSize;
    for (int i = 0; i < targetSize; ++i) {
        const double begin = i * scale, end = (i + 1) * scale;
        Span& span = spans[i];
        span.first = static_cast<int>(std::floor(begin));
        // ceil(end) - 1 leaves out a pixel that merely touches the end. The min keeps the last
        // span inside the source if rounding puts end slightly above sourceSize.
        const int last = std::min(sourceSize - 1, static_cast<int>(std::ceil(end)) - 1);
        for (int s = span.first; s <= last; ++s) {
            const double covered = std::min<double>(end, s + 1) - std::max<double>(begin, s);
            span.weights.push_back(static_cast<float>(covered / scale));
        }
    }
    return spans;
}

}  // namespace

Picture ResizeArea(const Picture& source, int width, int height) {
    if (width <= 0 || height <= 0 || source.empty())
        throw std::invalid_argument("ResizeArea: empty size");
    if (width > source.width || height > source.height) {
        throw std::invalid_argument("ResizeArea: cannot enlarge " + std::to_string(source.width) +
                                    "x" + std::to_string(source.height) + " to " +
                                    std::to_string(width) + "x" + std::to_string(height));
    }
    if (width == source.width && height == source.height) return source;

    const auto columns = Coverage(source.width, width);
    const auto rows = Coverage(source.height, height);

    // Horizontal pass into premultiplied floats, one row per source row.
    std::vector<float> narrow(static_cast<std::size_t>(source.height) * width * 4);
    for (int y = 0; y < source.height; ++y) {
        const std::uint8_t* in = source.row(y);
        float* out = narrow.data() + static_cast<std::size_t>(y) * width * 4;
        for (int x = 0; x < width; ++x) {
            const Span& span = columns[x];
            float r = 0, g = 0, b = 0, a = 0;
            const std::uint8_t* p = in + span.first * 4;
            for (float w : span.weights) {
                // Alpha stays in 0..255 here, so the colour sums reach 255 * 255 until they are
                // divided by alpha at the end.
                const float wa = w * p[3];
                r += wa * p[0], g += wa * p[1], b += wa * p[2], a += wa;
                p += 4;
            }
            out[x * 4 + 0] = r, out[x * 4 + 1] = g, out[x * 4 + 2] = b, out[x * 4 + 3] = a;
        }
    }

    Picture result(width, height);
    result.colorSpace = source.colorSpace;
    std::vector<float> sum(static_cast<std::size_t>(width) * 4);
    for (int y = 0; y < height; ++y) {
        const Span& span = rows[y];
        std::fill(sum.begin(), sum.end(), 0.0f);
        for (std::size_t k = 0; k < span.weights.size(); ++k) {
            const float w = span.weights[k];
            // The k-th weight belongs to source row first + k, whose narrowed pixels are already
            // in narrow.
            const float* in = narrow.data() + static_cast<std::size_t>(span.first + k) * width * 4;
            for (int i = 0; i < width * 4; ++i) sum[i] += w * in[i];
        }
        std::uint8_t* out = result.row(y);
        for (int x = 0; x < width; ++x) {
            const float a = sum[x * 4 + 3];
            // A fully transparent result has no colour to recover and becomes zero instead of
            // dividing by zero. Otherwise, averaging an opaque red pixel equally with a
            // transparent one gives a = 127.5 and red 32512.5, so red comes back as 255 and alpha
            // rounds to 128.
            const float unpremultiply = a > 0 ? 1.0f / a : 0.0f;
            for (int c = 0; c < 3; ++c) {
                // Adding 0.5 makes the truncating cast round to nearest, and the clamp keeps float
                // error from leaving the byte range.
                out[x * 4 + c] = static_cast<std::uint8_t>(
                    std::clamp(sum[x * 4 + c] * unpremultiply + 0.5f, 0.0f, 255.0f));
            }
            out[x * 4 + 3] = static_cast<std::uint8_t>(std::clamp(a + 0.5f, 0.0f, 255.0f));
        }
    }
    return result;
}

}  // namespace stage
