/*
 * Converts RGBA rows to planar YUV 4:2:0 at a fixed size with libswscale. The constructor prepares
 * one context for the size and colour matrix, and each Convert() reuses it; the returning overload
 * allocates a frame and passes it to the other.
 */
#include "engine/media/rgba_to_yuv_converter.h"

extern "C" {
#include <libswscale/swscale.h>
}

#include <stdexcept>
#include <string>

namespace stage {

// Planes are packed without row padding, which is why Convert() can use the plane widths as
// strides.
YuvFrame BlankYuvFrame(int width, int height) {
    YuvFrame frame;
    frame.width = width;
    frame.height = height;
    frame.y.resize(static_cast<std::size_t>(width) * height);
    frame.u.resize(static_cast<std::size_t>(frame.chromaWidth()) * frame.chromaHeight());
    frame.v.resize(frame.u.size());
    return frame;
}

RgbaToYuvConverter::RgbaToYuvConverter(int width, int height) : width_(width), height_(height) {
    if (width <= 0 || height <= 0) throw std::invalid_argument("RgbaToYuvConverter: empty size");
    // Same size in and out: the flag only chooses the chroma downsampling filter.
    context_ = sws_getContext(width, height, AV_PIX_FMT_RGBA, width, height, AV_PIX_FMT_YUV420P,
                              SWS_BILINEAR | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
    if (!context_)
        throw std::runtime_error("cannot set up RGBA to YUV conversion at " +
                                 std::to_string(width) + "x" + std::to_string(height));
    // Without these coefficients swscale would fall back to its BT.601 default and colours would
    // shift for a player that expects BT.709. In the call below, 0 leaves brightness alone and 1
    // << 16 is 1.0 in 16.16 fixed point, for contrast and saturation.
    const int* from = sws_getCoefficients(SWS_CS_ITU709);
    const int* to = sws_getCoefficients(SWS_CS_ITU709);
    // srcRange 1: RGB is full range; dstRange 0: limited-range YUV.
    sws_setColorspaceDetails(context_, from, 1, to, 0, 0, 1 << 16, 1 << 16);
}

RgbaToYuvConverter::~RgbaToYuvConverter() {
    sws_freeContext(context_);
}

// `stride` is in bytes, at least four per pixel of width. Only the frame's stated size is checked,
// so its planes must already be allocated, as BlankYuvFrame() does.
void RgbaToYuvConverter::Convert(const std::uint8_t* rgba, int stride, YuvFrame& out) {
    if (out.width != width_ || out.height != height_)
        throw std::invalid_argument("RgbaToYuvConverter: size mismatch");
    const std::uint8_t* source[1] = {rgba};
    const int sourceStride[1] = {stride};
    std::uint8_t* planes[3] = {out.y.data(), out.u.data(), out.v.data()};
    const int strides[3] = {out.width, out.chromaWidth(), out.chromaWidth()};
    sws_scale(context_, source, sourceStride, 0, height_, planes, strides);
}

YuvFrame RgbaToYuvConverter::Convert(const std::uint8_t* rgba, int stride) {
    YuvFrame frame = BlankYuvFrame(width_, height_);
    Convert(rgba, stride, frame);
    return frame;
}

}  // namespace stage
