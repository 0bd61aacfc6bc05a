// stage — pixels on their way into a texture: an RGBA8 image and, optionally, its mipmaps.
//
// Built on any thread (the photo loader makes one on a worker, with the mip chain, so the
// main thread only uploads). Mipmaps of sRGB pictures are averaged in linear light and
// encoded back, so a downscaled photo keeps its brightness. A plain value: moved, not shared.
#pragma once

#include <cstdint>
#include <vector>

namespace stage {

enum class ColorSpace { Srgb, Linear };

// One level: RGBA8, rows top to bottom, tightly packed.
struct PixelLevel {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
};

// Borrowed RGBA8 pixels, rows top to bottom; `stride` in bytes (0: width × 4).
struct PixelView {
    int width = 0;
    int height = 0;
    const std::uint8_t* pixels = nullptr;
    int stride = 0;
    int rowBytes() const { return stride ? stride : width * 4; }
};

struct TextureData {
    std::vector<PixelLevel> levels;  // levels[0] is the full image
    ColorSpace colorSpace = ColorSpace::Srgb;

    int width() const { return levels.empty() ? 0 : levels[0].width; }
    int height() const { return levels.empty() ? 0 : levels[0].height; }

    // A copy of `view`, shrunk (area average) so that its longer side is at most `maxSize`
    // when that is above 0. Throws std::invalid_argument for an empty or inconsistent view.
    static TextureData FromPixels(PixelView view, ColorSpace colorSpace, int maxSize = 0);
    // Adds every level down to 1×1 (replacing any that were there).
    void BuildMipmaps();
};

}  // namespace stage
