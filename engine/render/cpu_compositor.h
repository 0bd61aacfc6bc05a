// stage — the CPU compositor: the batcher's triangles drawn on the CPU with pixman.
//
// Where GL runs on a software rasteriser, a general 3D pipeline shades every pixel through
// compiled shaders; the engine's draws are few kinds of 2D compositing that pixman's SIMD
// paths do many times cheaper. The batcher hands each batch here first; a batch this
// compositor cannot draw exactly goes to GL instead, after the pixels drawn here so far have
// been written back to the target (see Draw()).
//
// What it draws: quads (two triangles over four vertices forming a parallelogram, as every
// image, text glyph and particle is made) with one colour and tone factor on all four
// vertices, textured from an uploaded texture whose pixels it holds or untextured; the
// shaders "UI/Default", "GrayscaleEffect", "Mobile/Particles/Additive" and
// "Mobile/Particles/Alpha Blended"; alpha and additive blending; a scissor rect; into a
// render texture target. What goes to GL: stencil steps (masks), colour writes off, other
// shaders, triangles that are not such quads (filled images, meshes), vertex colours that
// vary across a quad, tone on a tinted texture, render textures as sources, projective
// matrices, and the window's own back buffer.
//
// Pixels: the target is held as premultiplied RGBA rows in GL's order (bottom row first)
// from the first CPU draw into it until Sync(), which writes them back to the GL texture.
// GL's blend of straight colour into a target that starts transparent or opaque leaves
// premultiplied colour there, so pixman's premultiplied operators give the same sums.
// Main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/color.h"
#include "engine/render/draw_batcher.h"

typedef union pixman_image pixman_image_t;

namespace stage {

class GraphicsDevice;
struct TextureData;

class CpuCompositor {
  public:
    explicit CpuCompositor(GraphicsDevice& device);
    ~CpuCompositor();
    CpuCompositor(const CpuCompositor&) = delete;
    CpuCompositor& operator=(const CpuCompositor&) = delete;

    // Draws a batch into `target`; false (and nothing drawn) when the batch is one that GL
    // must draw, in which case the caller must Sync() first.
    bool Draw(const RenderTarget& target, const DrawState& state, const Vertex* vertices,
              const std::uint32_t* indices, std::size_t indexCount);
    // Writes the held target pixels back to GL and lets them go.
    void Sync();
    // `target` was just cleared to `color` by GL: the first CPU draw into it starts from
    // that colour instead of reading the target back (valid until GL draws or Sync()).
    void NoteClear(const RenderTarget& target, const Color& color);
    // Drops what is cached for the GL texture `texture` (it is being freed).
    void Forget(unsigned texture);

    // Quads drawn here and batches left to GL since construction (benches report them).
    std::uint64_t quadsDrawn() const { return quadsDrawn_; }
    std::uint64_t batchesToGl() const { return batchesToGl_; }

  private:
    struct Source;
    struct Quad;
    bool Acquire(const RenderTarget& target);
    const Source* SourceFor(unsigned texture, int level, bool grey);
    void DrawQuad(const Quad& quad, const Source* source, const Source* grey, const int box[4]);

    GraphicsDevice& device_;
    RenderTarget held_;
    bool clearPending_ = false;
    RenderTarget cleared_;
    std::uint32_t clearPixel_ = 0;
    std::vector<std::uint32_t> pixels_;
    pixman_image_t* surface_ = nullptr;
    std::unordered_map<std::uint64_t, std::unique_ptr<Source>> sources_;
    std::uint64_t quadsDrawn_ = 0, batchesToGl_ = 0;
};

}  // namespace stage
