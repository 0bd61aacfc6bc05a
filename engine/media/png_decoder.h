// stage — PNG decoding through libspng.
//
// Every PNG colour type and depth (grey, grey with alpha, palette with or without tRNS,
// RGB, RGBA; 1 to 16 bits) decodes to 8-bit RGBA; 16-bit samples keep their high byte.
// Chunk sizes are capped so that a hostile file cannot make the decoder allocate much.
// Throws PhotoError with the reason. Any thread; no shared state.
#pragma once

#include <cstdint>
#include <span>

#include "engine/media/bitmap.h"

namespace stage {

struct PngHeader {
    int width = 0;
    int height = 0;
    int bitDepth = 0;
    int colorType = 0;  // as in IHDR: 0 grey, 2 RGB, 3 palette, 4 grey+alpha, 6 RGBA
};

PngHeader ReadPngHeader(std::span<const std::uint8_t> png);

// `maximumPixels` is checked against the header before any pixel is decoded.
Bitmap DecodePng(std::span<const std::uint8_t> png, std::int64_t maximumPixels,
                 PngHeader* header = nullptr);

}  // namespace stage
