/*
 * Encodes a bitmap to PNG bytes in memory through libspng, and can store those bytes in a file.
 * The output mode and the header are set before the single encode call, which depends on both.
 */
#include "engine/media/png_writer.h"

#include <spng.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace stage {

std::vector<std::uint8_t> EncodePng(const Bitmap& bitmap) {
    // The encoder gets the raw pixel array, so its length must be exactly width x height x 4: 16
    // bytes for a 2x2 bitmap.
    if (bitmap.empty() ||
        bitmap.pixels.size() != static_cast<std::size_t>(bitmap.width) * bitmap.height * 4) {
        throw std::runtime_error("cannot encode an empty or malformed bitmap as PNG");
    }
    std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)> ctx(spng_ctx_new(SPNG_CTX_ENCODER),
                                                            spng_ctx_free);
    if (!ctx) throw std::runtime_error("cannot start the PNG encoder");
    spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
    spng_ihdr ihdr{};
    ihdr.width = static_cast<std::uint32_t>(bitmap.width);
    ihdr.height = static_cast<std::uint32_t>(bitmap.height);
    ihdr.bit_depth = 8;
    ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    spng_set_ihdr(ctx.get(), &ihdr);
    if (bitmap.srgb) spng_set_srgb(ctx.get(), 0);  // rendering intent 0: perceptual
    // SPNG_FMT_PNG says the pixels already have the layout given in the header;
    // SPNG_ENCODE_FINALIZE ends the file with its IEND chunk.
    if (int e = spng_encode_image(ctx.get(), bitmap.pixels.data(), bitmap.pixels.size(),
                                  SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE)) {
        throw std::runtime_error(std::string("PNG encoding failed: ") + spng_strerror(e));
    }
    std::size_t size = 0;
    int error = 0;
    // The buffer now belongs to this function, hence the copy into a vector and the free() below.
    void* buffer = spng_get_png_buffer(ctx.get(), &size, &error);
    if (!buffer)
        throw std::runtime_error(std::string("PNG encoding failed: ") + spng_strerror(error));
    std::vector<std::uint8_t> bytes(static_cast<std::uint8_t*>(buffer),
                                    static_cast<std::uint8_t*>(buffer) + size);
    std::free(buffer);
    return bytes;
}

void WritePng(const Bitmap& bitmap, const std::string& path) {
    // Encoding comes first because opening with "wb" empties an existing file; a bitmap that
    // cannot be encoded leaves it untouched.
    const auto bytes = EncodePng(bitmap);
    std::unique_ptr<std::FILE, decltype(&std::fclose)> file(std::fopen(path.c_str(), "wb"),
                                                            std::fclose);
    if (!file) throw std::runtime_error(path + ": cannot create the file: " + std::strerror(errno));
    // fwrite may only fill stdio's buffer; flushing brings out a late failure, such as a full
    // disk, while it can still be thrown.
    if (std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size() ||
        std::fflush(file.get()) != 0) {
        throw std::runtime_error(path + ": cannot write the file: " + std::strerror(errno));
    }
}

}  // namespace stage
