/*
 * Turns PNG bytes into a Picture and back through libspng contexts that each live for one call.
 * Reading goes through Open, which sets the limits and parses the image header; the caller then
 * takes the eXIf data, the pixels or both from the returned context. The file functions wrap the
 * in-memory ones and rethrow their PictureError as a std::runtime_error with the path in front.
 * Nothing is shared between calls except constants.
 */
#include "engine/picture/png_codec.h"

#include <spng.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

#include "engine/picture/picture_error.h"

namespace stage {
namespace {

struct ContextCloser {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
using Context = std::unique_ptr<spng_ctx, ContextCloser>;

constexpr std::size_t kChunkSizeLimit = 16u << 20;   // one chunk
constexpr std::size_t kChunkCacheLimit = 64u << 20;  // all ancillary chunks together
constexpr int kFileSideLimit = 16384;

// The context reads `png` in place instead of copying it, so the bytes must outlive the returned
// context. `header` gets its size and format here; its exif is left to ReadExif.
Context Open(std::span<const std::uint8_t> png, int maximumSide, PngHeader& header) {
    Context ctx(spng_ctx_new(0));
    if (!ctx) throw PictureError("cannot start the PNG decoder");
    // Limits go in before the header is read, because libspng checks them while it parses.
    spng_set_chunk_limits(ctx.get(), kChunkSizeLimit, kChunkCacheLimit);
    const auto side = static_cast<std::uint32_t>(maximumSide);
    spng_set_image_limits(ctx.get(), side, side);
    if (int e = spng_set_png_buffer(ctx.get(), png.data(), png.size()))
        throw PictureError(std::string("cannot read the PNG: ") + spng_strerror(e));
    spng_ihdr ihdr{};
    if (int e = spng_get_ihdr(ctx.get(), &ihdr))
        throw PictureError(std::string("damaged PNG header: ") + spng_strerror(e));
    header.width = static_cast<int>(ihdr.width);
    header.height = static_cast<int>(ihdr.height);
    header.bitDepth = ihdr.bit_depth;
    header.colorType = ihdr.color_type;
    return ctx;
}

// The eXIf chunk, when the decoder has met one. A damaged chunk reads as none: the pixels
// are still worth showing.
void ReadExif(spng_ctx* ctx, PngHeader& header) {
    // exif.data points into memory the context owns, hence the copy into the header.
    spng_exif exif{};
    if (spng_get_exif(ctx, &exif) == 0 && exif.data && exif.length > 0)
        header.exif.assign(exif.data, exif.data + exif.length);
}

}  // namespace

// Decodes no pixels, so it finds an eXIf chunk stored ahead of the image data; DecodePng also
// finds one behind it.
PngHeader ReadPngHeader(std::span<const std::uint8_t> png) {
    PngHeader header;
    Context ctx = Open(png, PngLimits{}.maximumSide, header);
    ReadExif(ctx.get(), header);
    return header;
}

Picture DecodePng(std::span<const std::uint8_t> png, const PngLimits& limits,
                  PngHeader* headerOut) {
    // Filled locally and moved out at the end, so a throw leaves *headerOut untouched.
    PngHeader header;
    Context ctx = Open(png, limits.maximumSide, header);
    // Widened first: two sides of 1 << 24 multiply to 1 << 48, too much for an int. An 8000x6000
    // picture gives 48000000, reported as 48 megapixels.
    const std::int64_t pixels = static_cast<std::int64_t>(header.width) * header.height;
    if (limits.maximumPixels > 0 && pixels > limits.maximumPixels) {
        throw PictureError("the picture is " + std::to_string(header.width) + "x" +
                           std::to_string(header.height) + " (" + std::to_string(pixels / 1000000) +
                           " megapixels), more than the limit of " +
                           std::to_string(limits.maximumPixels / 1000000) + " megapixels");
    }
    std::size_t size = 0;
    if (int e = spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &size))
        throw PictureError(std::string("unsupported PNG: ") + spng_strerror(e));
    Picture picture(header.width, header.height);
    // The decoder writes `size` bytes straight into the picture's buffer, so the two must agree
    // exactly.
    if (size != picture.pixels.size()) throw PictureError("unexpected PNG image size");
    // SPNG_DECODE_TRNS turns tRNS transparency into alpha; without it those pixels would come out
    // opaque.
    if (int e = spng_decode_image(ctx.get(), picture.pixels.data(), size, SPNG_FMT_RGBA8,
                                  SPNG_DECODE_TRNS)) {
        // These codes mean the data ended early; other failures are reported as damage.
        if (e == SPNG_IO_EOF || e == SPNG_EOF || e == SPNG_EIDAT_STREAM ||
            e == SPNG_EIDAT_TOO_SHORT) {
            throw PictureError(std::string("truncated PNG data: ") + spng_strerror(e));
        }
        throw PictureError(std::string("damaged PNG data: ") + spng_strerror(e));
    }
    // After the pixels, so that an eXIf chunk stored behind the image data is seen too.
    if (headerOut) {
        ReadExif(ctx.get(), header);
        *headerOut = std::move(header);
    }
    // The file's own colour chunks are not consulted: each decoded picture is labelled sRGB.
    picture.colorSpace = ColorSpace::Srgb;
    return picture;
}

std::vector<std::uint8_t> EncodePng(const Picture& picture) {
    if (!picture.consistent())
        throw PictureError("cannot encode an empty or malformed picture as PNG");
    Context ctx(spng_ctx_new(SPNG_CTX_ENCODER));
    if (!ctx) throw PictureError("cannot start the PNG encoder");
    spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
    spng_ihdr ihdr{};
    ihdr.width = static_cast<std::uint32_t>(picture.width);
    ihdr.height = static_cast<std::uint32_t>(picture.height);
    ihdr.bit_depth = 8;
    ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    if (int e = spng_set_ihdr(ctx.get(), &ihdr))
        throw PictureError(std::string("PNG encoding failed: ") + spng_strerror(e));
    // Rendering intent 0: perceptual.
    if (picture.colorSpace == ColorSpace::Srgb) spng_set_srgb(ctx.get(), 0);
    // SPNG_FMT_PNG takes the pixels as already laid out the way the header declares, here 8-bit
    // RGBA. FINALIZE also writes the closing IEND chunk.
    if (int e = spng_encode_image(ctx.get(), picture.pixels.data(), picture.pixels.size(),
                                  SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE)) {
        throw PictureError(std::string("PNG encoding failed: ") + spng_strerror(e));
    }
    std::size_t size = 0;
    int error = 0;
    // Ownership of the buffer passes to this function, so freeing the context does not release it;
    // std::free below does.
    void* buffer = spng_get_png_buffer(ctx.get(), &size, &error);
    if (!buffer) throw PictureError(std::string("PNG encoding failed: ") + spng_strerror(error));
    std::vector<std::uint8_t> bytes(static_cast<std::uint8_t*>(buffer),
                                    static_cast<std::uint8_t*>(buffer) + size);
    std::free(buffer);
    return bytes;
}

Picture ReadPngFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("PNG file " + path + ": cannot open");
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    try {
        // At 16384 a side, the pixels take at most 1 GiB.
        return DecodePng(bytes, PngLimits{kFileSideLimit, 0});
    } catch (const PictureError& e) {
        throw std::runtime_error("PNG file " + path + ": " + e.what());
    }
}

void WritePngFile(const Picture& picture, const std::string& path) {
    std::vector<std::uint8_t> bytes;
    try {
        // Encoding comes before fopen, whose "wb" mode empties an existing file: a picture that
        // cannot be encoded leaves the old file intact.
        bytes = EncodePng(picture);
    } catch (const PictureError& e) {
        throw std::runtime_error("PNG file " + path + ": " + e.what());
    }
    std::unique_ptr<std::FILE, decltype(&std::fclose)> file(std::fopen(path.c_str(), "wb"),
                                                            std::fclose);
    if (!file) throw std::runtime_error(path + ": cannot create the file: " + std::strerror(errno));
    // Flushed explicitly because the deleter discards fclose's result, and buffered bytes may fail
    // only when they reach the disk.
    if (std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size() ||
        std::fflush(file.get()) != 0) {
        throw std::runtime_error(path + ": cannot write the file: " + std::strerror(errno));
    }
}

}  // namespace stage
