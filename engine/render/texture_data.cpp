/*
 * Copies caller pixels into a tightly packed RGBA8 image, shrinks it when asked, and derives the
 * smaller levels of a mip chain. FromPixels checks and packs the view, then passes it through
 * Resample if its longer side exceeds the limit; BuildMipmaps works on the result, calling
 * Resample once per level. Resample averages in floating point and goes through lookup tables for
 * sRGB colour. Those tables are the only shared state, and they are constant once built.
 */
#include "engine/render/texture_data.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>

namespace stage {

namespace {

// sRGB <-> linear through tables: 256 entries one way, 4096 the other, which is exact to
// the byte for 8-bit output.
struct SrgbTables {
    std::array<float, 256> toLinear{};
    std::array<std::uint8_t, 4096> toSrgb{};
    SrgbTables() {
        for (int i = 0; i < 256; ++i) {
            float c = i / 255.0f;
            toLinear[i] = c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
        }
        for (int i = 0; i < 4096; ++i) {
            float l = i / 4095.0f;
            float s = l <= 0.0031308f ? l * 12.92f : 1.055f * std::pow(l, 1 / 2.4f) - 0.055f;
            // Adding 0.5 before the truncating cast rounds to nearest. Near black one index step
            // moves the result by about 0.8 of a code (12.92 × 255 / 4095), so no dark byte is
            // skipped.
            toSrgb[i] = static_cast<std::uint8_t>(std::clamp(s * 255.0f + 0.5f, 0.0f, 255.0f));
        }
    }
};

const SrgbTables& Tables() {
    // Built on the first call; C++ makes concurrent first callers wait, so worker threads can
    // resample at the same time.
    static const SrgbTables tables;
    return tables;
}

std::uint8_t EncodeLinear(float linear) {
    // The clamp keeps the index within 0 to 4095, even if an average rounds to slightly above 1.
    int index = static_cast<int>(std::clamp(linear, 0.0f, 1.0f) * 4095.0f + 0.5f);
    return Tables().toSrgb[index];
}

// Area-averages `source` into a `width`×`height` image. Colour is averaged in linear light
// for sRGB data (weighted by alpha, so transparent pixels do not darken the edges).
Picture Resample(const Picture& source, int width, int height, ColorSpace space) {
    Picture out{width, height,
                std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4)};
    const auto& lin = Tables().toLinear;
    // Source pixels per output pixel. Going from 3 to 2 columns gives 1.5: output 0 takes column 0
    // with weight 1 and column 1 with weight 0.5, output 1 takes the other half of column 1 and
    // all of column 2.
    double sx = static_cast<double>(source.width) / width;
    double sy = static_cast<double>(source.height) / height;
    for (int y = 0; y < height; ++y) {
        double y0 = y * sy, y1 = (y + 1) * sy;
        for (int x = 0; x < width; ++x) {
            double x0 = x * sx, x1 = (x + 1) * sx;
            double acc[4] = {0, 0, 0, 0};
            double total = 0;
            // The upper bound is capped at the source size because y1 can round to just past the
            // last row.
            for (int j = static_cast<int>(y0);
                 j < std::min<int>(source.height, static_cast<int>(std::ceil(y1))); ++j) {
                double wy = std::min<double>(j + 1, y1) - std::max<double>(j, y0);
                const std::uint8_t* row =
                    source.pixels.data() + static_cast<std::size_t>(j) * source.width * 4;
                for (int i = static_cast<int>(x0);
                     i < std::min<int>(source.width, static_cast<int>(std::ceil(x1))); ++i) {
                    double w = wy * (std::min<double>(i + 1, x1) - std::max<double>(i, x0));
                    const std::uint8_t* p = row + i * 4;
                    double a = p[3] / 255.0;
                    if (space == ColorSpace::Srgb) {
                        acc[0] += w * a * lin[p[0]];
                        acc[1] += w * a * lin[p[1]];
                        acc[2] += w * a * lin[p[2]];
                    } else {
                        acc[0] += w * a * p[0] / 255.0;
                        acc[1] += w * a * p[1] / 255.0;
                        acc[2] += w * a * p[2] / 255.0;
                    }
                    acc[3] += w * a;
                    total += w;
                }
            }
            std::uint8_t* o = out.pixels.data() + (static_cast<std::size_t>(y) * width + x) * 4;
            double alpha = total > 0 ? acc[3] / total : 0;
            for (int c = 0; c < 3; ++c) {
                // Dividing by the summed alpha undoes the weighting. A fully transparent area has
                // no sum to divide by and comes out as black with alpha 0.
                double v = acc[3] > 0 ? acc[c] / acc[3] : 0;
                o[c] = space == ColorSpace::Srgb
                           ? EncodeLinear(static_cast<float>(v))
                           : static_cast<std::uint8_t>(std::clamp(v * 255.0 + 0.5, 0.0, 255.0));
            }
            o[3] = static_cast<std::uint8_t>(std::clamp(alpha * 255.0 + 0.5, 0.0, 255.0));
        }
    }
    return out;
}

}  // namespace

TextureData TextureData::FromPixels(PixelView view, ColorSpace colorSpace, int maxSize) {
    if (view.width <= 0 || view.height <= 0 || !view.pixels)
        throw std::invalid_argument("texture pixels: empty image (" + std::to_string(view.width) +
                                    "×" + std::to_string(view.height) + ")");
    if (view.rowBytes() < view.width * 4)
        throw std::invalid_argument("texture pixels: row stride " + std::to_string(view.stride) +
                                    " is shorter than a row of " + std::to_string(view.width) +
                                    " pixels");
    TextureData data;
    data.colorSpace = colorSpace;
    Picture full{view.width, view.height,
                 std::vector<std::uint8_t>(static_cast<std::size_t>(view.width) * view.height * 4)};
    // Rows are copied one by one because the view may have padding between them; Resample indexes
    // its source as tightly packed.
    for (int y = 0; y < view.height; ++y)
        std::memcpy(full.pixels.data() + static_cast<std::size_t>(y) * view.width * 4,
                    view.pixels + static_cast<std::size_t>(y) * view.rowBytes(),
                    static_cast<std::size_t>(view.width) * 4);
    int longer = std::max(view.width, view.height);
    if (maxSize > 0 && longer > maxSize) {
        double scale = static_cast<double>(maxSize) / longer;
        // With maxSize 1000, a 4000×1 strip scales by 0.25 and its height rounds to 0, so the
        // floor of 1 keeps the image from vanishing.
        int w = std::max(1, static_cast<int>(std::lround(view.width * scale)));
        int h = std::max(1, static_cast<int>(std::lround(view.height * scale)));
        full = Resample(full, w, h, colorSpace);
    }
    data.levels.push_back(std::move(full));
    return data;
}

void TextureData::BuildMipmaps() {
    if (levels.empty()) return;
    // Only the full image survives, so a second call rebuilds the same chain instead of extending
    // it.
    levels.resize(1);
    while (levels.back().width > 1 || levels.back().height > 1) {
        const Picture& last = levels.back();
        // Each level is made from the one before, halving with rounding down: 5×3, 2×1, 1×1.
        // Resample finishes before push_back can reallocate the vector, so the reference to the
        // last level is still valid while it is read.
        levels.push_back(
            Resample(last, std::max(1, last.width / 2), std::max(1, last.height / 2), colorSpace));
    }
}

}  // namespace stage
