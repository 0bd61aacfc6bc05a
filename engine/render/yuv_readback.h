// stage — reading frames back for the recorder as YUV 4:2:0, without stalling.
//
// YuvReadback converts the source on the GPU into the three planes of YUV 4:2:0 (BT.601 or
// BT.709, limited range; yuv_coefficients.h), so only 1.5 bytes a pixel cross the bus and
// the encoder takes the planes as they are. On a software rasteriser with few threads it
// reads the RGBA rows back instead and leaves the conversion to the encoder thread
// (ConvertToPlanes). Where the CPU compositor holds the source's pixels (it drew the frame
// and GL did not), those rows are converted where they lie, in strips on the compositor's
// band threads, with no GL at all and no copy of the rows. Each frame says
// which path made it (YuvFrame::kind). Submit() starts a frame and returns at once;
// Collect() hands back finished frames in submission order.
// Main thread; the frames are plain values that may go to any thread (the encoder's).
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>

#include "engine/picture/yuv_frame.h"
#include "engine/render/pixel_readback.h"

namespace stage {

class Texture;
class ShaderProgram;

// Where the conversion runs. The shader pass suits a real GPU, and a software rasteriser with
// many threads; on one with few (a two-core machine) the shader is CPU code on those few
// cores, and a plain loop over the read-back RGBA rows costs half as much (see
// rgba_to_yuv.h). Auto chooses so, and takes the CPU compositor's pixels where it holds
// them. The CPU path takes a render texture of the frame's own size; anything else still
// goes through the shader.
enum class YuvPath { Auto, Gpu, Cpu };

class YuvReadback {
  public:
    // Frames of `width`×`height` (the source is scaled to it). Throws std::invalid_argument
    // for a size that is not positive; GL errors throw GraphicsError.
    YuvReadback(int width, int height, YuvMatrix matrix = YuvMatrix::Bt601, int slots = 3,
                YuvPath path = YuvPath::Auto);
    ~YuvReadback();
    YuvReadback(const YuvReadback&) = delete;
    YuvReadback& operator=(const YuvReadback&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }

    // Converts `source` (or, on the CPU path, only reads it) and starts its transfer; blocks
    // only when every slot is in flight.
    void Submit(Texture& source, std::int64_t tag);
    // A Planes frame from the shader pass, or an RgbaRows frame from the CPU path.
    std::optional<YuvFrame> Collect(CollectMode mode);
    std::size_t pending() const;

  private:
    YuvFrame Unpack(ReadbackFrame packed, YuvFrameKind kind) const;
    // The CPU compositor's pixels of `source`, when it holds them at the frame's size.
    const std::uint8_t* HeldPixels(Texture& source) const;

    // A frame in flight: on GL (its read-back pending), or copied from the compositor.
    struct InFlight {
        YuvFrameKind kind = YuvFrameKind::Planes;
        std::optional<YuvFrame> copied;
    };

    int width_, height_;
    YuvMatrix matrix_;
    YuvPath path_;
    bool onCpu_ = false;
    int packedWidth_ = 0, packedHeight_ = 0;
    int chromaPacked_ = 0;  // packed pixels a chroma row of one plane takes
    std::unique_ptr<ShaderProgram> lumaSameSize_, lumaResampled_, chroma_;
    unsigned framebuffer_ = 0, texture_ = 0, vao_ = 0;
    PixelReadback readback_;
    std::deque<InFlight> inFlight_;  // in submission order
};

}  // namespace stage
