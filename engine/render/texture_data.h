// stage — pixels on their way into a texture: an RGBA8 image and, optionally, its mipmaps.
//
// Built on any thread (the photo loader makes one on a worker, with the mip chain, so the
// main thread only uploads). Mipmaps of sRGB pictures are averaged in linear light and
// encoded back, so a downscaled photo keeps its brightness. A plain value: moved, not shared.
#pragma once

#include <vector>

#include "engine/picture/picture.h"

namespace stage {

struct TextureData {
    std::vector<Picture> levels;  // levels[0] is the full image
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
