// stage — reading pixels back from the GPU: at once, or without stalling for the recorder.
//
// ReadPixels copies a target into RGBA8 (rows top to bottom) and waits for the GPU; tests
// and screenshots use it. PixelReadback and YuvReadback keep a small ring of pixel-buffer
// objects: Submit() starts a copy and returns at once, Collect() hands back finished frames
// in submission order. YuvReadback first converts the source on the GPU into the three
// planes of YUV 4:2:0 (BT.601 or BT.709, limited range), so only 1.5 bytes a pixel cross the
// bus and the encoder takes the planes as they are. Main thread; the frames handed back are
// plain values that may go to any thread (the encoder's).
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/render/render_target.h"
#include "engine/render/texture_data.h"

namespace stage {

class Texture;
class ShaderProgram;

// Waits for the GPU and copies `target` (rows top to bottom).
Picture ReadPixels(const RenderTarget& target);
void SavePng(const RenderTarget& target, const std::string& path);

enum class CollectMode {
    NoWait,  // only frames the GPU has finished
    Wait,    // block for the oldest pending frame
};

struct ReadbackFrame {
    Picture pixels;  // RGBA8, rows top to bottom
    std::int64_t tag = 0;
};

enum class RowOrder {
    TopFirst,  // as pictures are stored: the top row first
    AsStored,  // GL's order: framebuffer row 0 first (the YUV pass lays its rows out so)
};

class PixelReadback {
  public:
    explicit PixelReadback(int slots = 3, RowOrder order = RowOrder::TopFirst);
    ~PixelReadback();
    PixelReadback(const PixelReadback&) = delete;
    PixelReadback& operator=(const PixelReadback&) = delete;

    // Starts copying `target`. With every slot in flight, it first waits for the oldest,
    // which is then held for Collect().
    void Submit(const RenderTarget& target, std::int64_t tag);
    std::optional<ReadbackFrame> Collect(CollectMode mode);
    std::size_t pending() const { return inFlight_.size() + ready_.size(); }

  private:
    struct Slot {
        unsigned buffer = 0;
        std::size_t capacity = 0;
        void* fence = nullptr;
        int width = 0, height = 0;
        std::int64_t tag = 0;
    };
    bool Finish(Slot& slot, bool wait);

    RowOrder order_;
    std::vector<Slot> slots_;
    std::deque<int> inFlight_;
    std::deque<ReadbackFrame> ready_;
    std::size_t next_ = 0;
};

enum class YuvMatrix { Bt601, Bt709 };

// Where the conversion runs. The shader pass suits a real GPU, and a software rasteriser with
// many threads; on one with few (a two-core machine) the shader is CPU code on those few
// cores, and a plain loop over the read-back RGBA rows costs half as much (see
// yuv_convert.h). Auto chooses so. The CPU path takes a render texture of the frame's own
// size; anything else still goes through the shader.
enum class YuvPath { Auto, Gpu, Cpu };

struct YuvFrame {
    int width = 0, height = 0;  // the luma size; chroma is (width + 1) / 2 × (height + 1) / 2
    std::vector<std::uint8_t> y, u, v;  // tightly packed planes, rows top to bottom
    std::int64_t tag = 0;
    int chromaWidth() const { return (width + 1) / 2; }
    int chromaHeight() const { return (height + 1) / 2; }
};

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

    // Converts `source` and starts its transfer; blocks only when every slot is in flight.
    void Submit(Texture& source, std::int64_t tag);
    std::optional<YuvFrame> Collect(CollectMode mode);
    std::size_t pending() const;

  private:
    YuvFrame Unpack(const ReadbackFrame& packed) const;

    int width_, height_;
    YuvMatrix matrix_;
    bool onCpu_ = false;
    int packedWidth_ = 0, packedHeight_ = 0;
    int chromaPacked_ = 0;  // packed pixels a chroma row of one plane takes
    std::unique_ptr<ShaderProgram> lumaSameSize_, lumaResampled_, chroma_;
    unsigned framebuffer_ = 0, texture_ = 0, vao_ = 0;
    PixelReadback readback_;
};

}  // namespace stage
