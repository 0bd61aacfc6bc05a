/*
 * Converts between 8-bit RGBA pixels in memory and PNG files by way of libspng. Writing encodes
 * the whole image to memory and then stores it, and reading loads the whole file before decoding.
 * Failures the code detects are thrown as std::runtime_error, and the spng context is freed on
 * each way out by its unique_ptr.
 */
#include "engine/render/png_file.h"

#include <spng.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

namespace stage {

namespace {

struct ContextDeleter {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
using Context = std::unique_ptr<spng_ctx, ContextDeleter>;

// spng returns 0 for success, so any other code is an error.
void Check(int code, const std::string& what) {
    if (code) throw std::runtime_error(what + ": " + spng_strerror(code));
}

}  // namespace

std::vector<std::uint8_t> EncodePngRgba(const PixelLevel& image) {
    // Sizes are tested for sign before the cast to an unsigned type. A 2×2 image must hold exactly
    // 16 bytes.
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != static_cast<std::size_t>(image.width) * image.height * 4)
        throw std::runtime_error(
            "PNG encoding: the image is empty or its pixel count does not match its size");
    Context ctx(spng_ctx_new(SPNG_CTX_ENCODER));
    if (!ctx) throw std::runtime_error("PNG encoding: out of memory");
    // Has to be set before encoding, or there is no buffer to fetch afterwards.
    spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
    spng_ihdr ihdr{};
    ihdr.width = static_cast<std::uint32_t>(image.width);
    ihdr.height = static_cast<std::uint32_t>(image.height);
    ihdr.bit_depth = 8;
    ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    Check(spng_set_ihdr(ctx.get(), &ihdr), "PNG encoding");
    // SPNG_FMT_PNG means the pixels already have the layout given in the header, and the finalize
    // flag writes the closing chunk.
    Check(spng_encode_image(ctx.get(), image.pixels.data(), image.pixels.size(), SPNG_FMT_PNG,
                            SPNG_ENCODE_FINALIZE),
          "PNG encoding");
    std::size_t size = 0;
    int error = 0;
    void* buffer = spng_get_png_buffer(ctx.get(), &size, &error);
    Check(error, "PNG encoding");
    std::vector<std::uint8_t> out(static_cast<std::uint8_t*>(buffer),
                                  static_cast<std::uint8_t*>(buffer) + size);
    // spng hands this buffer over to the caller, so it is released here once copied.
    std::free(buffer);
    return out;
}

void WritePngRgba(const PixelLevel& image, const std::string& path) {
    // Encoding comes before opening, so an image that cannot be encoded leaves an existing file as
    // it was.
    std::vector<std::uint8_t> bytes = EncodePngRgba(image);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("PNG file " + path + ": cannot open for writing");
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("PNG file " + path + ": write failed");
}

PixelLevel ReadPngRgba(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("PNG file " + path + ": cannot open");
    // Declared before the context because spng reads from these bytes without copying them, so
    // they must outlive it.
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Context ctx(spng_ctx_new(0));
    if (!ctx) throw std::runtime_error("PNG file " + path + ": out of memory");
    // Set before the header is read, so a wider or taller image fails there, before its pixels are
    // allocated.
    spng_set_image_limits(ctx.get(), 16384, 16384);
    Check(spng_set_png_buffer(ctx.get(), bytes.data(), bytes.size()), "PNG file " + path);
    spng_ihdr ihdr{};
    Check(spng_get_ihdr(ctx.get(), &ihdr), "PNG file " + path);
    std::size_t size = 0;
    Check(spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &size), "PNG file " + path);
    PixelLevel image{static_cast<int>(ihdr.width), static_cast<int>(ihdr.height),
                     std::vector<std::uint8_t>(size)};
    // Palette, grey and RGB files are all expanded to RGBA. The flag applies transparency kept in
    // a tRNS chunk, which would otherwise come out opaque.
    Check(spng_decode_image(ctx.get(), image.pixels.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS),
          "PNG file " + path);
    return image;
}

}  // namespace stage
