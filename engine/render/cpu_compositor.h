// stage — the CPU compositor: the batcher's triangles drawn on the CPU with pixman.
//
// Where GL runs on a software rasteriser, a general 3D pipeline shades every pixel through
// compiled shaders; the engine's draws are few kinds of 2D compositing that pixman's SIMD
// paths do many times cheaper. The batcher hands each batch here first; a batch this
// compositor cannot draw exactly goes to GL instead (see Draw() and HandToGl()).
//
// What it draws: quads (two triangles over four vertices forming a parallelogram, as every
// image, text glyph and particle is made) with one colour and tone factor on all four
// vertices, untextured or textured from a texture whose pixels the CPU holds: an uploaded
// picture (premultiplied once, as pixman composites), the glyph atlas and render textures
// drawn here (both sampled as GL samples straight alpha: colour and alpha filtered apart,
// then multiplied); the shaders "UI/Default", "GrayscaleEffect", "Mobile/Particles/Additive"
// and "Mobile/Particles/Alpha Blended"; alpha and additive blending; bilinear, point and
// trilinear filtering at the level(s) GL would read; a scissor rect; into a render texture
// target. What goes to GL: stencil steps (masks), colour writes off, other shaders,
// triangles that are not such quads (filled images, meshes), vertex colours that vary
// across a quad, tone on a tinted texture or on a straight-sampled one, projective
// matrices, and the window's own back buffer.
//
// Pixels: a render texture drawn here is held as premultiplied RGBA rows in GL's order
// (bottom row first) and stays held after drawing: its GL copy is brought up to date only
// when GL is about to read it or draw into it (WriteBack(), HandToGl()), so a frame that
// GL does not touch never crosses to GL and back. GL's blend of straight colour into a
// target that starts transparent or opaque leaves premultiplied colour there, so pixman's
// premultiplied operators give the same sums. Main thread.
//
// Bands: a batch that covers many pixels (a photo layer, a glow over the frame, a burst of
// particles) is drawn in horizontal bands at once, one band a thread, each band drawing
// every quad's rows within it, in the batch's order, through its own pixman views of the
// same pixels. pixman works out each pixel from its own coordinates, whatever the clip, so
// the pixels come out the same however the rows are split; a pending clear is filled in by
// the bands too, each its own rows. All bands finish before the next batch, which keeps the
// draw order and leaves nothing pending when GL takes over or reads back.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/color.h"
#include "engine/core/fork_join_team.h"
#include "engine/core/worker_pool.h"
#include "engine/render/draw_batcher.h"

typedef union pixman_image pixman_image_t;

namespace stage {

class GraphicsDevice;

class CpuCompositor {
  public:
    explicit CpuCompositor(GraphicsDevice& device);
    ~CpuCompositor();
    CpuCompositor(const CpuCompositor&) = delete;
    CpuCompositor& operator=(const CpuCompositor&) = delete;

    // Draws a batch into `target`; false (and nothing drawn) when the batch is one that GL
    // must draw, in which case the caller must HandToGl() the target first.
    bool Draw(const RenderTarget& target, const DrawState& state, const Vertex* vertices,
              const std::uint32_t* indices, std::size_t indexCount);
    // Clears a render texture to `color` here (GL's copy follows when GL next needs it), and
    // its depth and stencil when GL first draws into it (HandToGl()).
    void Clear(const RenderTarget& target, const Color& color);
    // GL is about to read the texture `texture` (sample it, read it back): writes pixels
    // drawn here since GL last had them to its GL copy, and keeps holding them.
    void WriteBack(unsigned texture);
    // GL is about to draw into `texture`: writes back as above, then lets the pixels go
    // (GL's copy is the newer one afterwards).
    void HandToGl(unsigned texture);
    // The held pixels of the render texture `texture` (premultiplied RGBA, bottom row
    // first, width × height) when they are its newest copy; nullptr when GL has it.
    const std::uint8_t* HeldPixels(unsigned texture);
    // Drops what is held or cached for the GL texture `texture` (it is being freed).
    void Forget(unsigned texture);

    // Calls job(first, last) over strips that cover 0 .. count - 1, at once on the band
    // threads (on this thread alone when there are none); returns when all are done. The
    // read-back converts a frame to YUV this way.
    void ForEachStrip(int count, const std::function<void(int first, int last)>& job);

    // Draws quads covering at least `minimumPixels` in `bands` bands (1: unbanded), each
    // strip of a batch given at least half that many. The compositor starts with
    // DefaultBandCount() and kMinimumBandedPixels.
    void SetBanding(unsigned bands, std::int64_t minimumPixels);
    unsigned bandCount() const { return bands_; }
    // The bands for `cpus` CPUs: one for every two and a half, at most three (none on three
    // or fewer): x264 keeps about half the CPUs of an export busy beside the drawing.
    static unsigned DefaultBandCount(unsigned cpus);
    static constexpr std::int64_t kMinimumBandedPixels = 1 << 15;
    // A banded batch is cut into this many bands a thread, which the threads take in turn.
    static constexpr unsigned kBandsPerThread = 4;

    // Quads drawn here and batches left to GL since construction (benches report them).
    std::uint64_t quadsDrawn() const { return quadsDrawn_; }
    std::uint64_t batchesToGl() const { return batchesToGl_; }
    // Pixels written back to GL, as whole targets' worth (benches and tests count them).
    std::uint64_t writeBacks() const { return writeBacks_; }
    // The batches left to GL by why (the first test that failed), for the device's log.
    const std::map<std::string, std::uint64_t>& fallbacks() const { return fallbacks_; }

  private:
    struct Held;
    struct Source;
    struct Quad;
    Held* Acquire(const RenderTarget& target);
    const Source* SourceFor(unsigned texture, int level, bool grey);
    struct Scratch;
    struct QuadPainter;
    // Draws one quad into its box of `destination` (the steps are QuadPainter's).
    void DrawQuad(const Quad& quad, const Source* const sources[2], const Source* const greys[2],
                  const int box[4], pixman_image_t* destination, Scratch& scratch);
    // Draws the quad's pixels within `box` (a part of its box), whatever they read.
    void DrawPart(const Quad& quad, const Source* const sources[2], const Source* const greys[2],
                  const int box[4], pixman_image_t* destination, Scratch& scratch);
    // Calls job(top, bottom, member) over strips of the rows first .. last - 1 on the band
    // team (member: which of its threads, 0 this one; one strip here when there is none),
    // `pixels` the work's pixels in all.
    void RunStrips(int first, int last, std::int64_t pixels,
                   const std::function<void(int, int, unsigned)>& job);
    // A quad of a batch where it is drawn: its box (clipped) and the sources it reads.
    struct Item {
        const Quad* quad = nullptr;
        const Source* sources[2] = {nullptr, nullptr};
        const Source* greys[2] = {nullptr, nullptr};
        int box[4] = {0, 0, 0, 0};
        std::int64_t pixels = 0;  // the box's
    };
    // A tinted or toned (not added) draw of a source with at most a sixteenth of the texels
    // of the pixels it covers (a glow or a vignette stretched over the frame): cheaper tinted
    // texel by texel, once for all bands, then drawn through pixman's bilinear OVER fast path
    // (pixman has none for ADD, where sampling into the box first stays cheaper).
    static bool TintsTexels(const Item& item);
    // Its texels tinted and toned as the quad says, premultiplied, as a source of their own.
    static std::unique_ptr<Source> TintTexels(const Quad& quad, const Source& only,
                                              const Source* grey, Scratch& scratch);
    // The steps of Draw(): each reads a part of the batch into `batch`, or gives the reason
    // it must go to GL (for fallbacks_).
    struct Batch;
    std::string CheckPipeline(const RenderTarget& target, const DrawState& state,
                              std::size_t indexCount, Batch& batch);
    static void ReadMaterial(const DrawState& state, Batch& batch);
    std::string ReadSource(const RenderTarget& target, const DrawState& state,
                           const Vertex* vertices, const std::uint32_t* indices,
                           std::size_t indexCount, Batch& batch);
    std::string ReadQuads(const RenderTarget& target, const DrawState& state,
                          const Vertex* vertices, const std::uint32_t* indices,
                          std::size_t indexCount, Batch& batch);
    // Quad `q` of the batch over its corners `v`: where it lies, its shading and its level.
    static std::string ReadQuad(const RenderTarget& target, const DrawState& state,
                                const Vertex* const v[4], Batch& batch, std::size_t q);
    static void ReadShading(const Vertex& first, const DrawState& state, const Batch& batch,
                            Quad& quad);
    // The mip level GL would read for `quad` (and the trilinear share of the next one).
    static int LevelOf(const Batch& batch, Quad& quad);
    std::string CheckSourceLevels(const DrawState& state, const Batch& batch);
    // The batch's quads where they are drawn, clipped; `unseen` counts those too faint to show.
    std::vector<Item> ItemsOf(const RenderTarget& target, const DrawState& state,
                              const Batch& batch, std::size_t& unseen);
    // Draws a batch's items in order into surface_ (of `held`), filling in a pending clear
    // first: in bands of rows when the batch covers enough pixels, every band drawing every
    // item's rows within it, so the order holds within each band.
    void DrawItems(Held& held, std::vector<Item> items);
    // Whether `item` gives every pixel of `held` a colour of its own, whatever was there: an
    // opaque quad over all of it, blended normally.
    static bool HidesAll(const Held& held, const Item& item);

    GraphicsDevice& device_;
    std::unordered_map<unsigned, std::unique_ptr<Held>> held_;
    std::unordered_map<std::uint64_t, std::unique_ptr<Source>> sources_;
    pixman_image_t* surface_ = nullptr;  // the target of the batch being drawn
    std::uint64_t quadsDrawn_ = 0, batchesToGl_ = 0, writeBacks_ = 0;
    std::map<std::string, std::uint64_t> fallbacks_;
    unsigned bands_ = 1;
    std::int64_t minimumBandedPixels_ = kMinimumBandedPixels;
    // The bands' threads (one fewer than the bands: the main thread draws the first).
    std::unique_ptr<ForkJoinTeam> bandTeam_;
    std::vector<Scratch> scratch_;  // one a band thread (the main thread's first)
};

}  // namespace stage
