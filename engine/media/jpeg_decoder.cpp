/*
 * Decodes a JPEG held in memory into an RGBA picture through TurboJPEG. DecodeJpeg() reads the
 * header, checks the size before allocating pixels, picks a reduced scale and decompresses at that
 * scale, then either converts CMYK to RGB or moves the decoded buffer straight into the result.
 * Each call makes its own decompressor, so calls share no state.
 */
#include "engine/media/jpeg_decoder.h"

#include <turbojpeg.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "engine/picture/picture_error.h"

namespace stage {
namespace {

struct HandleCloser {
    void operator()(void* handle) const { tjDestroy(handle); }
};
using TurboHandle = std::unique_ptr<void, HandleCloser>;

TurboHandle NewDecompressor() {
    TurboHandle handle(tjInitDecompress());
    if (!handle)
        throw PictureError(std::string("cannot start the JPEG decoder: ") +
                           tjGetErrorStr2(nullptr));
    return handle;
}

// Adobe's APP14 segment marks CMYK data written inverted (as Photoshop does).
bool HasAdobeMarker(std::span<const std::uint8_t> jpeg) {
    // The walk starts after the two-byte start-of-image marker and steps from segment to segment.
    std::size_t at = 2;
    while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF) {
        std::uint8_t marker = jpeg[at + 1];
        // Start of scan or end of image: no header segments follow in this run, and compressed
        // data cannot be walked by length.
        if (marker == 0xDA || marker == 0xD9) break;
        // The length is big-endian and counts its own two bytes but not the marker's. A segment at
        // 2 with length 14 therefore puts the next marker at 2 + 2 + 14 = 18.
        std::size_t length = static_cast<std::size_t>(jpeg[at + 2]) << 8 | jpeg[at + 3];
        if (length < 2 || at + 2 + length > jpeg.size()) break;
        // A length of 7 is the two length bytes plus the five letters compared, so the comparison
        // stays inside the segment.
        if (marker == 0xEE && length >= 7 && std::memcmp(&jpeg[at + 4], "Adobe", 5) == 0)
            return true;
        at += 2 + length;
    }
    return false;
}

JpegHeader ReadHeader(void* handle, std::span<const std::uint8_t> jpeg) {
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    if (tjDecompressHeader3(handle, jpeg.data(), static_cast<unsigned long>(jpeg.size()), &width,
                            &height, &subsampling, &colorspace) != 0) {
        throw PictureError(std::string("damaged JPEG header: ") + tjGetErrorStr2(handle));
    }
    JpegHeader header;
    header.width = width;
    header.height = height;
    header.cmyk = colorspace == TJCS_CMYK || colorspace == TJCS_YCCK;
    header.greyscale = colorspace == TJCS_GRAY;
    return header;
}

Picture CmykToRgba(const std::vector<std::uint8_t>& cmyk, int width, int height, bool inverted) {
    Picture out(width, height);
    const std::size_t count = static_cast<std::size_t>(width) * height;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* p = &cmyk[i * 4];
        std::uint8_t* q = &out.pixels[i * 4];
        // Stored values are ink amounts, or 255 minus them when inverted; either way this
        // is the naive subtractive model, which is what a picture without a colour profile
        // can be given.
        int c = inverted ? p[0] : 255 - p[0], m = inverted ? p[1] : 255 - p[1];
        // From here c, m, y and k are the light left over, 255 meaning no ink, whichever way the
        // file stored them.
        int y = inverted ? p[2] : 255 - p[2], k = inverted ? p[3] : 255 - p[3];
        // Adding 127 rounds to the nearest value: c = 200 and k = 128 give (25600 + 127) / 255 =
        // 100.
        q[0] = static_cast<std::uint8_t>((c * k + 127) / 255);
        q[1] = static_cast<std::uint8_t>((m * k + 127) / 255);
        q[2] = static_cast<std::uint8_t>((y * k + 127) / 255);
        q[3] = 255;
    }
    return out;
}

}  // namespace

void CheckJpegSize(const JpegHeader& header, std::int64_t maximumPixels) {
    // Widened before multiplying, since the product of two int sides can exceed an int.
    const std::int64_t pixels = static_cast<std::int64_t>(header.width) * header.height;
    if (header.width <= 0 || header.height <= 0)
        throw PictureError("the JPEG header gives an empty size");
    // A limit of 0 or less means no limit.
    if (maximumPixels > 0 && pixels > maximumPixels) {
        throw PictureError("the picture is " + std::to_string(header.width) + "x" +
                           std::to_string(header.height) + " (" + std::to_string(pixels / 1000000) +
                           " megapixels), more than the limit of " +
                           std::to_string(maximumPixels / 1000000) + " megapixels");
    }
}

JpegHeader ReadJpegHeader(std::span<const std::uint8_t> jpeg) {
    auto handle = NewDecompressor();
    return ReadHeader(handle.get(), jpeg);
}

JpegDecodeResult DecodeJpeg(std::span<const std::uint8_t> jpeg, int minimumLonger,
                            std::int64_t maximumPixels) {
    auto handle = NewDecompressor();
    JpegDecodeResult result;
    result.header = ReadHeader(handle.get(), jpeg);
    CheckJpegSize(result.header, maximumPixels);

    // The smallest reduction n/d with longer * n/d >= minimumLonger.
    const int longer = std::max(result.header.width, result.header.height);
    int count = 0;
    const tjscalingfactor* factors = tjGetScalingFactors(&count);
    // Full size is the fallback, kept when no reduction is asked for or none leaves enough pixels.
    tjscalingfactor chosen{1, 1};
    if (minimumLonger > 0 && minimumLonger < longer && factors) {
        for (int i = 0; i < count; ++i) {
            const tjscalingfactor f = factors[i];
            if (f.num > f.denom) continue;
            // Cross-multiplied in 64 bits, so no rounding affects the choice. With a longer side
            // of 4032 and a minimum of 1080, 1/4 fails (4032 < 4320) while 3/8 passes (12096 >=
            // 8640) and wins over 1/2, giving 1512.
            if (static_cast<std::int64_t>(longer) * f.num <
                static_cast<std::int64_t>(minimumLonger) * f.denom)
                continue;
            if (static_cast<std::int64_t>(f.num) * chosen.denom <
                static_cast<std::int64_t>(chosen.num) * f.denom)
                chosen = f;
        }
    }
    result.scaleNumerator = chosen.num;
    result.scaleDenominator = chosen.denom;
    // TJSCALED rounds up, as the decoder does: 1001 at 3/8 gives 376. The buffer and the call
    // below must use these same sizes, or rows would not line up.
    const int width = TJSCALED(result.header.width, chosen);
    const int height = TJSCALED(result.header.height, chosen);

    // Both formats take four bytes per pixel, so one buffer size serves either. TurboJPEG gives
    // YCCK files out as CMYK too.
    const int format = result.header.cmyk ? TJPF_CMYK : TJPF_RGBA;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    // The pitch of 0 means tightly packed rows, the layout Picture is given below. The call
    // returns non-zero for warnings as well as errors, hence the sorting out that follows.
    if (tjDecompress2(handle.get(), jpeg.data(), static_cast<unsigned long>(jpeg.size()),
                      pixels.data(), width, 0, height, format, 0) != 0) {
        const std::string message = tjGetErrorStr2(handle.get());
        // libjpeg reports most damage as a warning and fills in what it could not read. Only
        // stray bytes between segments (common in phone photos, and harmless) are let through.
        const bool harmless = tjGetErrorCode(handle.get()) == TJERR_WARNING &&
                              message.find("extraneous bytes before marker") != std::string::npos;
        if (!harmless) {
            if (message.find("Premature end") != std::string::npos)
                throw PictureError("truncated JPEG data");
            throw PictureError("damaged JPEG data: " + message);
        }
    }
    if (result.header.cmyk) {
        // The inversion flag comes from the compressed bytes, because the decoded pixels do not
        // show which convention was used.
        result.picture = CmykToRgba(pixels, width, height, HasAdobeMarker(jpeg));
    } else {
        result.picture.width = width;
        result.picture.height = height;
        result.picture.pixels = std::move(pixels);
    }
    result.picture.colorSpace = ColorSpace::Srgb;
    return result;
}

}  // namespace stage
