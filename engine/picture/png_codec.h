// stage — PNG decoding and encoding through libspng, to and from Picture.
//
// Decoding: every PNG colour type and depth (grey, grey with alpha, palette with or without
// tRNS, RGB, RGBA; 1 to 16 bits) becomes 8-bit RGBA; 16-bit samples keep their high byte.
// Chunk sizes are capped so that a hostile file cannot make the decoder allocate much, and
// the picture's size is checked against the caller's limits before any pixel is decoded.
// Metadata: the header carries the eXIf chunk as it is stored; reading it is the caller's job.
// Encoding: 8-bit RGBA, with an sRGB chunk when the picture is sRGB.
// In-memory forms throw PictureError with the reason alone; the file forms throw
// std::runtime_error naming the file and the reason. Any thread; no shared state.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/picture/picture.h"

namespace stage {

struct PngHeader {
    int width = 0;
    int height = 0;
    int bitDepth = 0;
    int colorType = 0;  // as in IHDR: 0 grey, 2 RGB, 3 palette, 4 grey+alpha, 6 RGBA
    // The eXIf chunk's TIFF data (where cameras record the orientation), empty without one.
    std::vector<std::uint8_t> exif;
};

struct PngLimits {
    int maximumSide = 1 << 24;       // in pixels, either side
    std::int64_t maximumPixels = 0;  // width × height; 0 for no limit beyond the sides
};

PngHeader ReadPngHeader(std::span<const std::uint8_t> png);
Picture DecodePng(std::span<const std::uint8_t> png, const PngLimits& limits,
                  PngHeader* header = nullptr);
std::vector<std::uint8_t> EncodePng(const Picture& picture);

// Files: screenshots, golden images, the photo command. Reading caps each side at 16384.
Picture ReadPngFile(const std::string& path);
void WritePngFile(const Picture& picture, const std::string& path);

}  // namespace stage
