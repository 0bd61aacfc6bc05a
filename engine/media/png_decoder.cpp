/*
 * Decodes PNG bytes held in memory to 8-bit RGBA through libspng, or reads just the header. Both
 * entry points go through Open(), which creates the context, sets its limits, attaches the bytes
 * and parses IHDR, in that order. The context reads the caller's bytes in place, so they must stay
 * alive until decoding ends.
 */
#include "engine/media/png_decoder.h"

#include <spng.h>

#include <memory>
#include <string>

#include "engine/media/photo_error.h"

namespace stage {
namespace {

struct ContextCloser {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
using Context = std::unique_ptr<spng_ctx, ContextCloser>;

constexpr std::size_t kChunkSizeLimit = 16u << 20;   // one chunk
constexpr std::size_t kChunkCacheLimit = 64u << 20;  // all ancillary chunks together

Context Open(std::span<const std::uint8_t> png, PngHeader& header) {
    Context ctx(spng_ctx_new(0));
    if (!ctx) throw PhotoError("cannot start the PNG decoder");
    spng_set_chunk_limits(ctx.get(), kChunkSizeLimit, kChunkCacheLimit);
    // The pixel-count limit is ours (below); spng's own is per side, so keep it wide.
    spng_set_image_limits(ctx.get(), 1u << 24, 1u << 24);
    if (int e = spng_set_png_buffer(ctx.get(), png.data(), png.size())) {
        throw PhotoError(std::string("cannot read the PNG: ") + spng_strerror(e));
    }
    spng_ihdr ihdr{};
    if (int e = spng_get_ihdr(ctx.get(), &ihdr))
        throw PhotoError(std::string("damaged PNG header: ") + spng_strerror(e));
    // The side limit of 1 << 24 set above is 16,777,216, so both casts fit an int.
    header.width = static_cast<int>(ihdr.width);
    header.height = static_cast<int>(ihdr.height);
    header.bitDepth = ihdr.bit_depth;
    header.colorType = ihdr.color_type;
    return ctx;
}

}  // namespace

PngHeader ReadPngHeader(std::span<const std::uint8_t> png) {
    PngHeader header;
    Open(png, header);
    return header;
}

Bitmap DecodePng(std::span<const std::uint8_t> png, std::int64_t maximumPixels,
                 PngHeader* headerOut) {
    PngHeader header;
    Context ctx = Open(png, header);
    // Filled in before the limit check, so the caller has the size even of a picture that is then
    // refused.
    if (headerOut) *headerOut = header;
    // Widened before multiplying: 50,000 x 50,000 is 2,500,000,000, past a 32-bit int. A maximum
    // of zero or less turns the check off.
    const std::int64_t pixels = static_cast<std::int64_t>(header.width) * header.height;
    if (maximumPixels > 0 && pixels > maximumPixels) {
        throw PhotoError("the picture is " + std::to_string(header.width) + "x" +
                         std::to_string(header.height) + " (" + std::to_string(pixels / 1000000) +
                         " megapixels), more than the limit of " +
                         std::to_string(maximumPixels / 1000000) + " megapixels");
    }
    std::size_t size = 0;
    if (int e = spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &size)) {
        throw PhotoError(std::string("unsupported PNG: ") + spng_strerror(e));
    }
    Bitmap bitmap(header.width, header.height);
    // The decoder writes `size` bytes straight into the bitmap, so both must agree on the length.
    if (size != bitmap.pixels.size()) throw PhotoError("unexpected PNG image size");
    if (int e = spng_decode_image(ctx.get(), bitmap.pixels.data(), size, SPNG_FMT_RGBA8,
                                  SPNG_DECODE_TRNS)) {
        if (e == SPNG_IO_EOF || e == SPNG_EOF || e == SPNG_EIDAT_STREAM ||
            e == SPNG_EIDAT_TOO_SHORT) {
            throw PhotoError(std::string("truncated PNG data: ") + spng_strerror(e));
        }
        throw PhotoError(std::string("damaged PNG data: ") + spng_strerror(e));
    }
    // No gamma flag is passed to the decoder, so the samples keep the file's encoding and are
    // tagged sRGB whatever its colour chunks say.
    bitmap.srgb = true;
    return bitmap;
}

}  // namespace stage
