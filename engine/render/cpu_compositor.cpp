#include "engine/render/cpu_compositor.h"

#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/render/cpu_compositor_parts.h"
#include "engine/render/gl.h"
#include "engine/render/graphics_device.h"
#include "engine/render/material.h"
#include "engine/render/shader.h"
#include "engine/render/texel_scale.h"

namespace stage {

using compositing::ImageRef;
using compositing::kRgba;
using compositing::kRgbx;
using compositing::Point2;
using compositing::Solid;

namespace {

enum class ShaderKind { Unknown, UiDefault, Grayscale, Particle };

ShaderKind KindOf(const Shader* shader) {
    if (!shader) return ShaderKind::UiDefault;
    const std::string& name = shader->name();
    if (name == "UI/Default") return ShaderKind::UiDefault;
    if (name == "GrayscaleEffect") return ShaderKind::Grayscale;
    if (name == "Mobile/Particles/Additive" || name == "Mobile/Particles/Alpha Blended")
        return ShaderKind::Particle;
    return ShaderKind::Unknown;
}

bool Near(double a, double b, double eps) {
    return std::fabs(a - b) <= eps;
}

// A colour as GL stores it in an 8-bit target (each channel rounded), in the held pixels'
// byte order (R, G, B, A).
std::uint32_t PackedPixel(float r, float g, float b, float a) {
    auto byte = [](float v) {
        return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
    };
    return byte(r) | (byte(g) << 8) | (byte(b) << 16) | (byte(a) << 24);
}

// Clears `buffers` of the framebuffer `framebuffer` (the colour to `pixel`, depth to 1, the
// stencil to 0) and leaves GL's state as it was.
void ClearGlTarget(unsigned framebuffer, GLbitfield buffers, std::uint32_t pixel) {
    GLint bound = 0, scissor = 0, stencilMask = 0, stencilClear = 0;
    GLboolean colourMask[4] = {}, depthMask = GL_TRUE;
    GLfloat colour[4] = {};
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    glGetIntegerv(GL_SCISSOR_TEST, &scissor);
    glGetBooleanv(GL_COLOR_WRITEMASK, colourMask);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, colour);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
    glGetIntegerv(GL_STENCIL_WRITEMASK, &stencilMask);
    glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &stencilClear);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(0xff);
    glClearColor((pixel & 0xff) / 255.0f, ((pixel >> 8) & 0xff) / 255.0f,
                 ((pixel >> 16) & 0xff) / 255.0f, (pixel >> 24) / 255.0f);
    glClearStencil(0);
    glClear(buffers);
    glClearColor(colour[0], colour[1], colour[2], colour[3]);
    glClearStencil(stencilClear);
    glColorMask(colourMask[0], colourMask[1], colourMask[2], colourMask[3]);
    glDepthMask(depthMask);
    glStencilMask(static_cast<GLuint>(stencilMask));
    if (scissor) glEnable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound));
}

// Another pixman image of the same pixels: pixman keeps transform, filter and validation
// state in the image, so threads drawing at once each need their own.
pixman_image_t* ViewOf(pixman_image_t* image) {
    if (!image) return nullptr;
    return pixman_image_create_bits(pixman_image_get_format(image), pixman_image_get_width(image),
                                    pixman_image_get_height(image), pixman_image_get_data(image),
                                    pixman_image_get_stride(image));
}

}  // namespace

// A render texture drawn here. `cleared`: its content is `clearPixel` all over and the
// pixels are not filled in yet; `glCurrent`: its GL copy equals the content.
struct CpuCompositor::Held {
    std::vector<std::uint32_t> pixels;  // premultiplied RGBA, bottom row first
    int width = 0, height = 0;
    unsigned framebuffer = 0;
    bool cleared = false, glCurrent = true;
    // The target's depth and stencil are to be cleared before GL next draws into it: only GL
    // reads them (masks), and most frames GL draws nothing.
    bool depthStencilPending = false;
    // Every pixel has alpha 1 (cleared opaque, and what is drawn here keeps that): its
    // straight and premultiplied readings are the same.
    bool opaque = false;
    std::uint32_t clearPixel = 0;
    pixman_image_t* surface = nullptr;
    ~Held() {
        if (surface) pixman_image_unref(surface);
    }
    // Sizes the pixels once: the surface and any view of them keep pointing at them.
    void Allocate() {
        if (pixels.empty()) pixels.resize(static_cast<std::size_t>(width) * height);
    }
    // Fills in a pending clear on the rows first..last - 1 (allocated); the bands of a banded
    // draw fill their own rows.
    void FillRows(int first, int last) {
        std::fill(pixels.begin() + static_cast<std::ptrdiff_t>(first) * width,
                  pixels.begin() + static_cast<std::ptrdiff_t>(last) * width, clearPixel);
    }
    // Makes the pixels the content, filling in a pending clear.
    void Fill() {
        if (!cleared && !pixels.empty()) return;
        Allocate();
        FillRows(0, height);
        cleared = false;
    }
};

CpuCompositor::CpuCompositor(GraphicsDevice& device) : device_(device) {
    SetBanding(DefaultBandCount(WorkerPool::ThreadBudget()), kMinimumBandedPixels);
}

// The whole-run show (600 frames at 720x1280, x264 beside the drawing), wall and CPU seconds
// by bands: 15 CPUs: 2 bands 3.86 s / 23.9, 3: 3.50 / 24.3, 4: 3.49 / 24.5, 6: 3.59 / 25.4,
// 8: 3.68 / 25.9; 8 CPUs: 2: 4.39, 3-4: 4.31, 8: 4.52; a worker of three sharing 15 CPUs (5
// each): 1: 2.57 s, 2: 2.44, 3: 2.47, 5: 2.49 (the run's). Each batch waits for its slowest
// band, and more bands than that meet x264's threads on the CPUs and wait for them. Three and
// four bands on 15 CPUs, five runs each in turn: 3.62 / 3.61 s, 24.7 / 25.0 CPU-s.
unsigned CpuCompositor::DefaultBandCount(unsigned cpus) {
    return std::clamp((2 * cpus + 2) / 5, 1u, 3u);
}

void CpuCompositor::SetBanding(unsigned bands, std::int64_t minimumPixels) {
    bands_ = std::max(bands, 1u);
    minimumBandedPixels_ = minimumPixels;
    bandTeam_.reset();
    if (bands_ > 1) bandTeam_ = std::make_unique<ForkJoinTeam>(bands_ - 1);
    scratch_.clear();
    scratch_.resize(bandTeam_ ? bandTeam_->size() : 1);
}

CpuCompositor::~CpuCompositor() = default;

void CpuCompositor::ForEachStrip(int count, const std::function<void(int, int)>& job) {
    RunStrips(0, count, std::numeric_limits<std::int64_t>::max(),
              [&](int first, int last, unsigned) { job(first, last); });
}

void CpuCompositor::RunStrips(int first, int last, std::int64_t pixels,
                              const std::function<void(int, int, unsigned)>& job) {
    const int count = last - first;
    if (count <= 0) return;
    // Finer strips than threads, taken in turn, even out work whose cost is uneven down the
    // rows (particles and text in a few, a photo in all of them); but every strip draws a
    // piece of each quad in its rows, at a cost of its own (a line of text cut into strips
    // of three rows cost 40 ns a pixel), so a strip is given at least half the pixels that
    // make a batch worth banding.
    const std::int64_t stripPixels = minimumBandedPixels_ / 2;
    const auto byPixels = static_cast<unsigned>(std::clamp<std::int64_t>(
        stripPixels > 0 ? pixels / stripPixels : pixels, 1, std::int64_t{1} << 20));
    const unsigned parts =
        bandTeam_ ? std::min({bands_ * kBandsPerThread, static_cast<unsigned>(count), byPixels})
                  : 1u;
    if (parts <= 1) {
        job(first, last, 0);
        return;
    }
    bandTeam_->Run(parts, [&](unsigned part, unsigned member) {
        job(first + static_cast<int>(static_cast<std::int64_t>(count) * part / parts),
            first + static_cast<int>(static_cast<std::int64_t>(count) * (part + 1) / parts),
            member);
    });
}

void CpuCompositor::Forget(unsigned texture) {
    held_.erase(texture);
    for (auto it = sources_.begin(); it != sources_.end();)
        it = (it->first >> 8) == texture ? sources_.erase(it) : std::next(it);
}

CpuCompositor::Held* CpuCompositor::Acquire(const RenderTarget& target) {
    auto& slot = held_[target.texture];
    if (!slot || slot->width != target.width || slot->height != target.height) {
        // GL has the content: read it back once.
        slot = std::make_unique<Held>();
        slot->width = target.width;
        slot->height = target.height;
        slot->pixels.resize(static_cast<std::size_t>(target.width) * target.height);
        slot->opaque = false;
        glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(0, 0, target.width, target.height, GL_RGBA, GL_UNSIGNED_BYTE,
                     slot->pixels.data());
    }
    Held& held = *slot;
    held.framebuffer = target.framebuffer;
    held.Allocate();  // a pending clear is filled in by the draw (see DrawItems())
    held.glCurrent = false;
    if (!held.surface)
        held.surface = pixman_image_create_bits(kRgba, held.width, held.height, held.pixels.data(),
                                                held.width * 4);
    return held.surface ? &held : nullptr;
}

void CpuCompositor::Clear(const RenderTarget& target, const Color& color) {
    auto& slot = held_[target.texture];
    if (!slot || slot->width != target.width || slot->height != target.height) {
        slot = std::make_unique<Held>();
        slot->width = target.width;
        slot->height = target.height;
    }
    // GL would store the clear colour as given, each channel rounded to 8 bits.
    slot->framebuffer = target.framebuffer;
    slot->clearPixel = PackedPixel(color.r, color.g, color.b, color.a);
    slot->cleared = true;
    slot->glCurrent = false;
    slot->depthStencilPending = true;
    slot->opaque = (slot->clearPixel >> 24) == 255;
}

void CpuCompositor::WriteBack(unsigned texture) {
    auto found = held_.find(texture);
    if (found == held_.end() || found->second->glCurrent) return;
    Held& held = *found->second;
    if (held.cleared) {
        // A clear is cheaper for GL to make than to upload.
        ClearGlTarget(held.framebuffer, GL_COLOR_BUFFER_BIT, held.clearPixel);
    } else {
        glBindTexture(GL_TEXTURE_2D, texture);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, held.width, held.height, GL_RGBA, GL_UNSIGNED_BYTE,
                        held.pixels.data());
        ++writeBacks_;
    }
    held.glCurrent = true;
}

void CpuCompositor::HandToGl(unsigned texture) {
    WriteBack(texture);
    auto found = held_.find(texture);
    if (found != held_.end() && found->second->depthStencilPending)
        ClearGlTarget(found->second->framebuffer, GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT, 0);
    held_.erase(texture);
}

const std::uint8_t* CpuCompositor::HeldPixels(unsigned texture) {
    auto found = held_.find(texture);
    if (found == held_.end()) return nullptr;
    Held& held = *found->second;
    held.Fill();
    return reinterpret_cast<const std::uint8_t*>(held.pixels.data());
}

const CpuCompositor::Source* CpuCompositor::SourceFor(unsigned texture, int level, bool grey) {
    const std::uint64_t key = (static_cast<std::uint64_t>(texture) << 8) |
                              static_cast<std::uint64_t>(level << 1) | (grey ? 1u : 0u);
    auto found = sources_.find(key);
    if (found != sources_.end()) return found->second.get();
    const GraphicsDevice::TextureSampling* sampling = device_.SamplingOf(texture);
    if (!sampling) return nullptr;
    auto source = std::make_unique<Source>();
    if (sampling->liveRows) {
        // Read in place, as the CPU changes it.
        if (level != 0 || grey) return nullptr;
        auto* rows = const_cast<std::uint8_t*>(sampling->liveRows);
        source->width = sampling->width;
        source->height = sampling->height;
        source->bottomFirst = true;
        source->image =
            pixman_image_create_bits(kRgba, source->width, source->height,
                                     reinterpret_cast<std::uint32_t*>(rows), source->width * 4);
        source->colour =
            pixman_image_create_bits(kRgbx, source->width, source->height,
                                     reinterpret_cast<std::uint32_t*>(rows), source->width * 4);
        if (!source->image || !source->colour) return nullptr;
        return sources_.emplace(key, std::move(source)).first->second.get();
    }
    if (!sampling->pixels || level >= static_cast<int>(sampling->pixels->levels.size()))
        return nullptr;
    const Picture& picture = sampling->pixels->levels[static_cast<std::size_t>(level)];
    source->width = picture.width;
    source->height = picture.height;
    const std::size_t count = static_cast<std::size_t>(picture.width) * picture.height;
    const std::uint8_t* in = picture.pixels.data();
    bool opaque = true;
    for (std::size_t i = 0; i < count && opaque; ++i) opaque = in[i * 4 + 3] == 255;
    if (opaque && !grey) {
        // Premultiplied already: pixman reads the picture where it lies, and copies where it
        // would blend.
        source->image = pixman_image_create_bits(
            kRgbx, picture.width, picture.height,
            reinterpret_cast<std::uint32_t*>(const_cast<std::uint8_t*>(in)), picture.width * 4);
        if (!source->image) return nullptr;
        return sources_.emplace(key, std::move(source)).first->second.get();
    }
    source->pixels.resize(count);
    for (std::uint32_t& out : source->pixels) {
        const unsigned a = in[3];
        unsigned r = (in[0] * a + 127) / 255, g = (in[1] * a + 127) / 255,
                 b = (in[2] * a + 127) / 255;
        if (grey) {
            const unsigned luma =
                static_cast<unsigned>(std::lround(0.299 * r + 0.587 * g + 0.114 * b));
            r = g = b = std::min(luma, a);
        }
        out = r | (g << 8) | (b << 16) | (a << 24);
        in += 4;
    }
    source->image = pixman_image_create_bits(opaque ? kRgbx : kRgba, picture.width, picture.height,
                                             source->pixels.data(), picture.width * 4);
    if (!source->image) return nullptr;
    return sources_.emplace(key, std::move(source)).first->second.get();
}

// What Draw() learns of a batch on its way to drawing it: the blending, the material's tint
// and tone, the source, and every quad with the mip level it reads.
struct CpuCompositor::Batch {
    ShaderKind kind = ShaderKind::UiDefault;
    BlendMode blend = BlendMode::Alpha;
    Color materialTint = Color::white();
    float materialEffect = -1;  // the material's tone for all quads; < 0: each vertex's own
    const GraphicsDevice::TextureSampling* sampling = nullptr;
    std::unique_ptr<Source> heldView;  // the source, when it is a render texture held here
    bool straight = false;
    int mipCount = 1;
    bool fullSizeOnly = false;
    std::vector<Quad> quads;
    std::vector<int> levels;  // each quad's
};

bool CpuCompositor::Draw(const RenderTarget& target, const DrawState& state, const Vertex* vertices,
                         const std::uint32_t* indices, std::size_t indexCount) {
    Batch batch;
    std::string toGl = CheckPipeline(target, state, indexCount, batch);
    if (toGl.empty()) {
        ReadMaterial(state, batch);
        toGl = ReadSource(target, state, vertices, indices, indexCount, batch);
    }
    // Every quad is checked before any is drawn, so a batch is drawn wholly here or by GL.
    if (toGl.empty()) toGl = ReadQuads(target, state, vertices, indices, indexCount, batch);
    if (toGl.empty()) toGl = CheckSourceLevels(state, batch);
    Held* held = toGl.empty() ? Acquire(target) : nullptr;
    if (toGl.empty() && !held) toGl = "the target";
    if (!toGl.empty()) {
        ++batchesToGl_;
        ++fallbacks_[toGl];
        return false;
    }
    surface_ = held->surface;
    std::size_t unseen = 0;
    std::vector<Item> items = ItemsOf(target, state, batch, unseen);
    quadsDrawn_ += items.size() + unseen;
    DrawItems(*held, std::move(items));
    surface_ = nullptr;
    return true;
}

std::string CpuCompositor::CheckPipeline(const RenderTarget& target, const DrawState& state,
                                         std::size_t indexCount, Batch& batch) {
    if (target.texture == 0) return "the window's back buffer";
    if (state.stencil != StencilStep::None) return "a stencil step";
    if (!state.colorWrite) return "colour writes off";
    batch.kind = KindOf(state.shader);
    if (batch.kind == ShaderKind::Unknown) return "the shader " + state.shader->name();
    batch.blend = state.shader ? state.shader->blend() : BlendMode::Alpha;
    if (batch.blend == BlendMode::Opaque) return "opaque blending";
    const auto& m = state.matrix.m;
    if (m[0][3] != 0 || m[1][3] != 0 || m[2][3] != 0 || m[3][3] != 1) return "a projective matrix";
    if (indexCount % 6 != 0) return "triangles that are not quads";
    return {};
}

void CpuCompositor::ReadMaterial(const DrawState& state, Batch& batch) {
    if (batch.kind == ShaderKind::Particle && state.material)
        batch.materialTint = state.material->GetColor("_TintColor", Color::white());
    if (batch.kind == ShaderKind::Grayscale)
        batch.materialEffect = std::clamp(
            state.material ? state.material->GetFloat("_EffectAmount", 0) : 0.f, 0.f, 1.f);
}

std::string CpuCompositor::ReadSource(const RenderTarget& target, const DrawState& state,
                                      const Vertex* vertices, const std::uint32_t* indices,
                                      std::size_t indexCount, Batch& batch) {
    // The source: an uploaded picture with its levels, the glyph atlas, or a render texture
    // held here (read straight, one level).
    batch.sampling = state.texture ? device_.SamplingOf(state.texture) : nullptr;
    const GraphicsDevice::TextureSampling* sampling = batch.sampling;
    if (state.texture) {
        if (!sampling) return "an unknown texture";
        if (!sampling->pixels && !sampling->liveRows) {
            if (state.texture == target.texture) return "a render texture drawn into itself";
            auto found = held_.find(state.texture);
            if (found == held_.end()) return "a render texture GL drew";
            Held& held = *found->second;
            held.Fill();
            batch.heldView = std::make_unique<Source>();
            Source& view = *batch.heldView;
            view.width = held.width;
            view.height = held.height;
            view.bottomFirst = true;
            // An opaque one reads the same premultiplied: one view, pixman's fast paths.
            view.image = pixman_image_create_bits(held.opaque ? kRgbx : kRgba, held.width,
                                                  held.height, held.pixels.data(), held.width * 4);
            if (!held.opaque)
                view.colour = pixman_image_create_bits(kRgbx, held.width, held.height,
                                                       held.pixels.data(), held.width * 4);
            if (!view.image || (!held.opaque && !view.colour)) return "a render texture view";
        }
    }
    batch.straight = sampling && !sampling->pixels && !(batch.heldView && !batch.heldView->colour);
    batch.mipCount = sampling && sampling->pixels ? sampling->mipCount : 1;
    // Trilinear filtering drawn at under √2 texels a pixel: the batcher gives GL a sampler
    // that reads only the full-size level (see texel_scale.h), and so does this.
    batch.fullSizeOnly =
        sampling && sampling->filter == FilterMode::Trilinear && batch.mipCount > 1 &&
        MaxTexelsPerPixel(vertices, indices, indexCount, state.matrix, target.width, target.height,
                          sampling->width, sampling->height) < 1.41421356f;
    return {};
}

std::string CpuCompositor::ReadQuads(const RenderTarget& target, const DrawState& state,
                                     const Vertex* vertices, const std::uint32_t* indices,
                                     std::size_t indexCount, Batch& batch) {
    batch.quads.resize(indexCount / 6);
    batch.levels.assign(batch.quads.size(), 0);
    for (std::size_t q = 0; q < batch.quads.size(); ++q) {
        const std::uint32_t* i = indices + q * 6;
        const bool abccda = i[3] == i[2] && i[5] == i[0];
        const bool abcacd = i[3] == i[0] && i[4] == i[2];
        if (!abccda && !abcacd) return "triangles that are not quads";
        const std::uint32_t id[4] = {i[0], i[1], i[2], abccda ? i[4] : i[5]};
        const Vertex* v[4] = {&vertices[id[0]], &vertices[id[1]], &vertices[id[2]],
                              &vertices[id[3]]};
        std::string toGl = ReadQuad(target, state, v, batch, q);
        if (!toGl.empty()) return toGl;
    }
    return {};
}

std::string CpuCompositor::ReadQuad(const RenderTarget& target, const DrawState& state,
                                    const Vertex* const v[4], Batch& batch, std::size_t q) {
    Quad& quad = batch.quads[q];
    const auto& m = state.matrix.m;
    const double w = target.width, h = target.height;
    for (int k = 0; k < 4; ++k) {
        const Vertex& p = *v[k];
        if (p.r != v[0]->r || p.g != v[0]->g || p.b != v[0]->b || p.a != v[0]->a ||
            p.effect != v[0]->effect)
            return "colours that vary across a quad";
        const double cx = m[0][0] * p.x + m[1][0] * p.y + m[2][0] * p.z + m[3][0];
        const double cy = m[0][1] * p.x + m[1][1] * p.y + m[2][1] * p.z + m[3][1];
        quad.corner[k] = {(cx + 1) * 0.5 * w, (cy + 1) * 0.5 * h};
    }
    // GL's rasteriser snaps vertices to a subpixel grid (1/256 pixel in Mesa's), and
    // which pixel centres an edge takes depends on it; the edges here are snapped alike.
    for (Point2& p : quad.corner) {
        p.x = std::round(p.x * 256) / 256;
        p.y = std::round(p.y * 256) / 256;
    }
    const Point2* c = quad.corner;
    if (!Near(c[0].x + c[2].x, c[1].x + c[3].x, 1e-3) ||
        !Near(c[0].y + c[2].y, c[1].y + c[3].y, 1e-3) ||
        !Near(v[0]->u + v[2]->u, v[1]->u + v[3]->u, 1e-5) ||
        !Near(v[0]->v + v[2]->v, v[1]->v + v[3]->v, 1e-5))
        return "a quad that is not a parallelogram";
    const Point2 e1{c[1].x - c[0].x, c[1].y - c[0].y}, e2{c[3].x - c[0].x, c[3].y - c[0].y};
    const double det = e1.x * e2.y - e1.y * e2.x;
    if (std::fabs(det) < 1e-9) return {};  // covers no pixel: nothing to draw
    quad.axisAligned = (Near(e1.y, 0, 1e-4) && Near(e2.x, 0, 1e-4)) ||
                       (Near(e1.x, 0, 1e-4) && Near(e2.y, 0, 1e-4));
    ReadShading(*v[0], state, batch, quad);
    if (!state.texture) return {};
    if (quad.effect > 0 && (quad.tint[0] < 1 || quad.tint[1] < 1 || quad.tint[2] < 1))
        return "tone on a tinted texture";
    if (quad.effect > 0 && batch.straight) return "tone on a straight-sampled texture";
    // Pixel → (s, t) along the edges → uv, inverted once.
    const double du1 = v[1]->u - v[0]->u, dv1 = v[1]->v - v[0]->v;
    const double du2 = v[3]->u - v[0]->u, dv2 = v[3]->v - v[0]->v;
    const double sx = e2.y / det, sy = -e2.x / det, tx = -e1.y / det, ty = e1.x / det;
    const double ux = du1 * sx + du2 * tx, uy = du1 * sy + du2 * ty;
    const double vx = dv1 * sx + dv2 * tx, vy = dv1 * sy + dv2 * ty;
    quad.toUv[0][0] = ux, quad.toUv[0][1] = uy,
    quad.toUv[0][2] = v[0]->u - ux * c[0].x - uy * c[0].y;
    quad.toUv[1][0] = vx, quad.toUv[1][1] = vy,
    quad.toUv[1][2] = v[0]->v - vx * c[0].x - vy * c[0].y;
    batch.levels[q] = LevelOf(batch, quad);
    quad.point = batch.sampling->filter == FilterMode::Point;
    quad.repeat = batch.sampling->wrap == WrapMode::Repeat;
    return {};
}

void CpuCompositor::ReadShading(const Vertex& first, const DrawState& state, const Batch& batch,
                                Quad& quad) {
    quad.tint[0] = first.r * batch.materialTint.r;
    quad.tint[1] = first.g * batch.materialTint.g;
    quad.tint[2] = first.b * batch.materialTint.b;
    quad.tint[3] = first.a * batch.materialTint.a;
    for (float& t : quad.tint) t = std::clamp(t, 0.f, 1.f);
    quad.effect =
        batch.materialEffect >= 0 ? batch.materialEffect : std::clamp(first.effect, 0.f, 1.f);
    quad.additive = batch.blend == BlendMode::Additive;
    if (!state.texture && quad.effect > 0) {
        // Untextured: the colour is the tint; the tone applies to it directly.
        const float luma = 0.299f * quad.tint[0] + 0.587f * quad.tint[1] + 0.114f * quad.tint[2];
        for (int k = 0; k < 3; ++k) quad.tint[k] += (luma - quad.tint[k]) * quad.effect;
        quad.effect = 0;
    }
}

int CpuCompositor::LevelOf(const Batch& batch, Quad& quad) {
    // The level GL would read: its level of detail is log2 of the texels a pixel (the
    // longer screen-axis derivative). Nearest-mip filters read the nearest level;
    // trilinear blends the two around it by the fraction.
    const GraphicsDevice::TextureSampling& sampling = *batch.sampling;
    const double ux = quad.toUv[0][0], uy = quad.toUv[0][1];
    const double vx = quad.toUv[1][0], vy = quad.toUv[1][1];
    const double rho = std::max(std::hypot(ux * sampling.width, vx * sampling.height),
                                std::hypot(uy * sampling.width, vy * sampling.height));
    const double lod = rho > 0 ? std::log2(rho) : 0;
    const int mipCount = batch.mipCount;
    int level = 0;
    if (mipCount > 1 && !batch.fullSizeOnly && lod > 0) {
        if (sampling.filter == FilterMode::Trilinear) {
            level = static_cast<int>(std::floor(lod));
            double next = lod - level;
            // A share under half of GL's 8-bit weight step changes no pixel.
            if (next > 1 - 1.0 / 512) ++level, next = 0;
            if (level >= mipCount - 1) level = mipCount - 1, next = 0;
            quad.nextLevelWeight = next < 1.0 / 512 ? 0.f : static_cast<float>(next);
        } else {
            level = std::min(mipCount - 1, static_cast<int>(std::floor(lod + 0.5)));
        }
    }
    return level;
}

std::string CpuCompositor::CheckSourceLevels(const DrawState& state, const Batch& batch) {
    if (!state.texture || batch.heldView) return {};
    for (std::size_t q = 0; q < batch.quads.size(); ++q) {
        const bool next = batch.quads[q].nextLevelWeight > 0;
        for (int k = 0; k < (next ? 2 : 1); ++k) {
            if (!SourceFor(state.texture, batch.levels[q] + k, false)) return "a source level";
            if (batch.quads[q].effect > 0 && !SourceFor(state.texture, batch.levels[q] + k, true))
                return "a source level";
        }
    }
    return {};
}

std::vector<CpuCompositor::Item> CpuCompositor::ItemsOf(const RenderTarget& target,
                                                        const DrawState& state, const Batch& batch,
                                                        std::size_t& unseen) {
    int clip[4] = {0, 0, target.width, target.height};
    if (state.scissor) {
        clip[0] = std::max(clip[0], state.scissorRect.x);
        clip[1] = std::max(clip[1], state.scissorRect.y);
        clip[2] = std::min(clip[2], state.scissorRect.x + state.scissorRect.width);
        clip[3] = std::min(clip[3], state.scissorRect.y + state.scissorRect.height);
    }
    std::vector<Item> items;
    items.reserve(batch.quads.size());
    for (std::size_t q = 0; q < batch.quads.size(); ++q) {
        const Quad& quad = batch.quads[q];
        // Blended (or added) at an opacity that rounds to zero, a quad changes no pixel.
        if (quad.tint[3] * 255 < 0.5f) {
            ++unseen;
            continue;
        }
        double minX = quad.corner[0].x, maxX = minX, minY = quad.corner[0].y, maxY = minY;
        for (const Point2& p : quad.corner) {
            minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
        }
        // GL covers the pixels whose centres lie inside; a centre on an edge belongs to the
        // left and the bottom one (row 0 first, as Mesa rasterises a framebuffer object).
        Item item;
        item.quad = &quad;
        int* box = item.box;
        box[0] = std::max(static_cast<int>(std::ceil(minX - 0.5)), clip[0]);
        box[1] = std::max(static_cast<int>(std::ceil(minY - 0.5)), clip[1]);
        box[2] = std::min(static_cast<int>(std::ceil(maxX - 0.5)), clip[2]);
        box[3] = std::min(static_cast<int>(std::ceil(maxY - 0.5)), clip[3]);
        if (box[0] >= box[2] || box[1] >= box[3]) continue;
        item.pixels = static_cast<std::int64_t>(box[2] - box[0]) * (box[3] - box[1]);
        if (batch.heldView) {
            item.sources[0] = batch.heldView.get();
        } else if (state.texture) {
            const int levelCount = quad.nextLevelWeight > 0 ? 2 : 1;
            for (int k = 0; k < levelCount; ++k) {
                item.sources[k] = SourceFor(state.texture, batch.levels[q] + k, false);
                if (quad.effect > 0)
                    item.greys[k] = SourceFor(state.texture, batch.levels[q] + k, true);
            }
        }
        items.push_back(item);
    }
    return items;
}

bool CpuCompositor::HidesAll(const Held& held, const Item& item) {
    const Quad& quad = *item.quad;
    if (quad.additive || quad.tint[3] < 1 || quad.effect > 0 || !quad.axisAligned) return false;
    if (item.box[0] > 0 || item.box[1] > 0 || item.box[2] < held.width || item.box[3] < held.height)
        return false;
    auto opaque = [](const Source* s) {
        return !s || (!s->colour && pixman_image_get_format(s->image) == kRgbx);
    };
    return opaque(item.sources[0]) && opaque(item.sources[1]);
}

void CpuCompositor::DrawItems(Held& held, std::vector<Item> items) {
    // Over a pending clear, what comes before the last quad that hides the whole target is
    // never seen: neither the clear nor those quads are drawn (a frame's black backing under
    // its photo). An untextured one leaves one colour: it becomes the clear.
    if (held.cleared) {
        for (std::size_t i = items.size(); i-- > 0;) {
            if (!HidesAll(held, items[i])) continue;
            const Item& cover = items[i];
            held.opaque = true;
            if (!cover.sources[0]) {
                const float* t = cover.quad->tint;
                held.clearPixel = PackedPixel(t[0], t[1], t[2], 1);
                items.erase(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(i) + 1);
            } else {
                held.cleared = false;  // every pixel is drawn over
                items.erase(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(i));
            }
            break;
        }
        if (items.empty()) return;
    }
    // Tinted texel by texel here, the quad is then drawn as an untinted one of the tinted
    // texels (a toned vignette over the frame: 5.2 → 1.2 ms at 720x1280; once, not per band).
    std::vector<std::unique_ptr<Source>> tintedSources;
    std::vector<Quad> untinted;
    untinted.reserve(items.size());
    for (Item& item : items) {
        if (!TintsTexels(item)) continue;
        tintedSources.push_back(
            TintTexels(*item.quad, *item.sources[0], item.greys[0], scratch_[0]));
        Quad& plain = untinted.emplace_back(*item.quad);
        std::fill(std::begin(plain.tint), std::end(plain.tint), 1.0f);
        plain.effect = 0;
        item.quad = &plain;
        item.sources[0] = tintedSources.back().get();
        item.greys[0] = nullptr;
    }
    // The rows to split: all of them when a clear is pending (the bands fill it in), else
    // those the quads cover.
    const bool fill = held.cleared;
    int first = fill ? 0 : held.height, last = fill ? held.height : 0;
    std::int64_t pixels = fill ? static_cast<std::int64_t>(held.width) * held.height : 0;
    for (const Item& item : items) {
        first = std::min(first, item.box[1]), last = std::max(last, item.box[3]);
        pixels += item.pixels;
    }
    if (!bandTeam_ || pixels < minimumBandedPixels_ || last - first <= 1) {
        held.Fill();
        for (const Item& item : items)
            DrawQuad(*item.quad, item.sources, item.greys, item.box, surface_, scratch_[0]);
        return;
    }
    // Each thread draws through views of its own (pixman keeps transform state inside each
    // image), made when it first needs one in this batch; the main thread (member 0) through
    // the compositor's own images.
    struct Views {
        ImageRef destination;
        std::vector<std::pair<const Source*, std::unique_ptr<Source>>> sources;
    };
    std::vector<Views> views(bandTeam_->size());
    RunStrips(first, last, pixels, [&](int top, int bottom, unsigned member) {
        if (fill) held.FillRows(top, bottom);
        Views& own = views[member];
        auto view = [&](const Source* from) -> const Source* {
            if (!from || member == 0) return from;
            for (const auto& [of, mine] : own.sources)
                if (of == from) return mine.get();
            auto mine = std::make_unique<Source>();
            mine->width = from->width, mine->height = from->height;
            mine->bottomFirst = from->bottomFirst;
            mine->image = ViewOf(from->image);
            mine->colour = ViewOf(from->colour);
            return own.sources.emplace_back(from, std::move(mine)).second.get();
        };
        if (member != 0 && !own.destination.image) own.destination.image = ViewOf(surface_);
        pixman_image_t* destination = member == 0 ? surface_ : own.destination.image;
        for (const Item& item : items) {
            const int box[4] = {item.box[0], std::max(item.box[1], top), item.box[2],
                                std::min(item.box[3], bottom)};
            if (box[1] >= box[3]) continue;
            const Source* sources[2] = {view(item.sources[0]), view(item.sources[1])};
            const Source* greys[2] = {view(item.greys[0]), view(item.greys[1])};
            DrawQuad(*item.quad, sources, greys, box, destination, scratch_[member]);
        }
    });
    held.cleared = false;
}

}  // namespace stage
