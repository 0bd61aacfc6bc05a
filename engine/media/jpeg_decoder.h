// stage — JPEG decoding through TurboJPEG, scaled in the DCT domain.
//
// libjpeg-turbo can decode straight to n/8 of the size (n = 1..16) by dropping DCT
// coefficients, which is several times cheaper than a full decode followed by a resize.
// DecodeJpeg picks the smallest such scale whose result is still at least `minimumLonger`
// on its longer side, so the loader's area downscale only ever finishes a factor below 2.
// Greyscale, progressive and CMYK/YCCK files are handled (CMYK is converted to RGB, with
// the inverted values that Adobe's APP14 marker signals). EXIF orientation is not applied
// here. Throws PictureError with the reason. Any thread; no shared state.
#pragma once

#include <cstdint>
#include <span>

#include "engine/picture/picture.h"

namespace stage {

struct JpegHeader {
    int width = 0;
    int height = 0;
    bool cmyk = false;
    bool greyscale = false;
};

struct JpegDecodeResult {
    Picture picture;
    JpegHeader header;
    int scaleNumerator = 1;  // the DCT scale used: scaleNumerator / scaleDenominator
    int scaleDenominator = 1;
};

// The header alone (size and colour space); throws PictureError when it is not a JPEG.
JpegHeader ReadJpegHeader(std::span<const std::uint8_t> jpeg);

// Throws PictureError for a header of no size or of more than `maximumPixels` (> 0).
void CheckJpegSize(const JpegHeader& header, std::int64_t maximumPixels);

// `minimumLonger` <= 0 decodes at full size. `maximumPixels` is checked against the header
// before any pixel is decoded.
JpegDecodeResult DecodeJpeg(std::span<const std::uint8_t> jpeg, int minimumLonger,
                            std::int64_t maximumPixels);

}  // namespace stage
