#include "engine/render/cpu_compositor.h"

#include <pixman.h>

#include <algorithm>
#include <cmath>

#include "engine/render/gl.h"
#include "engine/render/graphics_device.h"
#include "engine/render/material.h"
#include "engine/render/shader.h"

namespace stage {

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

struct Point2 {
    double x = 0, y = 0;
};

bool Near(double a, double b, double eps) {
    return std::fabs(a - b) <= eps;
}

std::uint16_t Channel(float value) {
    return static_cast<std::uint16_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 65535.0f));
}

// Every image here holds its bytes in GL's order (R, G, B, A) but is declared to pixman as
// a8r8g8b8 (B, G, R, A), the format its SIMD fast paths cover: red and blue trade places
// consistently in every image, so the bytes come out as GL's. Solid colours trade them too.
constexpr pixman_format_code_t kRgba = PIXMAN_a8r8g8b8, kRgbx = PIXMAN_x8r8g8b8;

// A solid image; pixman takes each channel as given (masks need channels above alpha).
pixman_image_t* Solid(float r, float g, float b, float a) {
    pixman_color_t c{Channel(b), Channel(g), Channel(r), Channel(a)};
    return pixman_image_create_solid_fill(&c);
}

struct ImageRef {
    pixman_image_t* image = nullptr;
    explicit ImageRef(pixman_image_t* i = nullptr) : image(i) {}
    ~ImageRef() {
        if (image) pixman_image_unref(image);
    }
    ImageRef(const ImageRef&) = delete;
    ImageRef& operator=(const ImageRef&) = delete;
};

}  // namespace

struct CpuCompositor::Source {
    std::vector<std::uint32_t> pixels;
    pixman_image_t* image = nullptr;
    int width = 0, height = 0;
    ~Source() {
        if (image) pixman_image_unref(image);
    }
};

struct CpuCompositor::Quad {
    Point2 corner[4];        // pixels, bottom row 0
    double toTexel[2][3]{};  // pixel centre → texel position of the source level
    float tint[4]{1, 1, 1, 1};
    float effect = 0;
    bool additive = false;
    bool axisAligned = false;
    bool point = false;
    bool repeat = false;
};

CpuCompositor::CpuCompositor(GraphicsDevice& device) : device_(device) {}

CpuCompositor::~CpuCompositor() {
    if (surface_) pixman_image_unref(surface_);
}

void CpuCompositor::Forget(unsigned texture) {
    if (surface_ && held_.texture == texture) {
        pixman_image_unref(surface_);
        surface_ = nullptr;
        held_ = {};
    }
    for (auto it = sources_.begin(); it != sources_.end();)
        it = (it->first >> 8) == texture ? sources_.erase(it) : std::next(it);
}

bool CpuCompositor::Acquire(const RenderTarget& target) {
    if (surface_ && held_.texture == target.texture && held_.framebuffer == target.framebuffer)
        return true;
    Sync();
    held_ = target;
    pixels_.resize(static_cast<std::size_t>(target.width) * target.height);
    if (clearPending_ && cleared_.texture == target.texture &&
        cleared_.framebuffer == target.framebuffer) {
        std::fill(pixels_.begin(), pixels_.end(), clearPixel_);
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(0, 0, target.width, target.height, GL_RGBA, GL_UNSIGNED_BYTE, pixels_.data());
    }
    clearPending_ = false;
    surface_ = pixman_image_create_bits(kRgba, target.width, target.height, pixels_.data(),
                                        target.width * 4);
    return surface_ != nullptr;
}

void CpuCompositor::NoteClear(const RenderTarget& target, const Color& color) {
    // Pixels held for this target are cleared away; another target's are written back.
    Forget(target.texture);
    Sync();
    // GL stores the clear colour as given, each channel rounded to 8 bits.
    auto byte = [](float v) {
        return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
    };
    clearPixel_ =
        byte(color.r) | (byte(color.g) << 8) | (byte(color.b) << 16) | (byte(color.a) << 24);
    cleared_ = target;
    clearPending_ = true;
}

void CpuCompositor::Sync() {
    clearPending_ = false;
    if (!surface_) return;
    pixman_image_unref(surface_);
    surface_ = nullptr;
    glBindTexture(GL_TEXTURE_2D, held_.texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, held_.width, held_.height, GL_RGBA, GL_UNSIGNED_BYTE,
                    pixels_.data());
    held_ = {};
}

const CpuCompositor::Source* CpuCompositor::SourceFor(unsigned texture, int level, bool grey) {
    const std::uint64_t key = (static_cast<std::uint64_t>(texture) << 8) |
                              static_cast<std::uint64_t>(level << 1) | (grey ? 1u : 0u);
    auto found = sources_.find(key);
    if (found != sources_.end()) return found->second.get();
    const GraphicsDevice::TextureSampling* sampling = device_.SamplingOf(texture);
    if (!sampling || !sampling->pixels ||
        level >= static_cast<int>(sampling->pixels->levels.size()))
        return nullptr;
    const Picture& picture = sampling->pixels->levels[static_cast<std::size_t>(level)];
    auto source = std::make_unique<Source>();
    source->width = picture.width;
    source->height = picture.height;
    source->pixels.resize(static_cast<std::size_t>(picture.width) * picture.height);
    // Premultiplied, as pixman composites; a picture with no transparency is declared so,
    // which lets pixman copy where it would blend.
    bool opaque = true;
    const std::uint8_t* in = picture.pixels.data();
    for (std::uint32_t& out : source->pixels) {
        const unsigned a = in[3];
        unsigned r = (in[0] * a + 127) / 255, g = (in[1] * a + 127) / 255,
                 b = (in[2] * a + 127) / 255;
        if (grey) {
            const unsigned luma =
                static_cast<unsigned>(std::lround(0.299 * r + 0.587 * g + 0.114 * b));
            r = g = b = std::min(luma, a);
        }
        opaque = opaque && a == 255;
        out = r | (g << 8) | (b << 16) | (a << 24);
        in += 4;
    }
    source->image = pixman_image_create_bits(opaque ? kRgbx : kRgba, picture.width, picture.height,
                                             source->pixels.data(), picture.width * 4);
    if (!source->image) return nullptr;
    return sources_.emplace(key, std::move(source)).first->second.get();
}

bool CpuCompositor::Draw(const RenderTarget& target, const DrawState& state, const Vertex* vertices,
                         const std::uint32_t* indices, std::size_t indexCount) {
    auto toGl = [this] {
        ++batchesToGl_;
        clearPending_ = false;
        return false;
    };
    if (target.texture == 0 || state.stencil != StencilStep::None || !state.colorWrite)
        return toGl();
    const ShaderKind kind = KindOf(state.shader);
    if (kind == ShaderKind::Unknown) return toGl();
    const BlendMode blend = state.shader ? state.shader->blend() : BlendMode::Alpha;
    if (blend == BlendMode::Opaque) return toGl();
    const auto& m = state.matrix.m;
    if (m[0][3] != 0 || m[1][3] != 0 || m[2][3] != 0 || m[3][3] != 1) return toGl();
    if (indexCount % 6 != 0) return toGl();

    Color materialTint = Color::white();
    float materialEffect = -1;
    if (kind == ShaderKind::Particle && state.material)
        materialTint = state.material->GetColor("_TintColor", Color::white());
    if (kind == ShaderKind::Grayscale)
        materialEffect = std::clamp(
            state.material ? state.material->GetFloat("_EffectAmount", 0) : 0.f, 0.f, 1.f);

    const GraphicsDevice::TextureSampling* sampling =
        state.texture ? device_.SamplingOf(state.texture) : nullptr;
    if (state.texture && (!sampling || !sampling->pixels)) return toGl();

    // Every quad is checked before any is drawn, so a batch is drawn wholly here or by GL.
    std::vector<Quad> quads(indexCount / 6);
    std::vector<int> levels(quads.size(), 0);
    const double w = target.width, h = target.height;
    for (std::size_t q = 0; q < quads.size(); ++q) {
        const std::uint32_t* i = indices + q * 6;
        const bool abccda = i[3] == i[2] && i[5] == i[0];
        const bool abcacd = i[3] == i[0] && i[4] == i[2];
        if (!abccda && !abcacd) return toGl();
        const std::uint32_t id[4] = {i[0], i[1], i[2], abccda ? i[4] : i[5]};
        const Vertex* v[4] = {&vertices[id[0]], &vertices[id[1]], &vertices[id[2]],
                              &vertices[id[3]]};
        Quad& quad = quads[q];
        for (int k = 0; k < 4; ++k) {
            const Vertex& p = *v[k];
            if (p.r != v[0]->r || p.g != v[0]->g || p.b != v[0]->b || p.a != v[0]->a ||
                p.effect != v[0]->effect)
                return toGl();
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
            return toGl();
        const Point2 e1{c[1].x - c[0].x, c[1].y - c[0].y}, e2{c[3].x - c[0].x, c[3].y - c[0].y};
        const double det = e1.x * e2.y - e1.y * e2.x;
        if (std::fabs(det) < 1e-9) continue;  // covers no pixel: nothing to draw
        quad.axisAligned = (Near(e1.y, 0, 1e-4) && Near(e2.x, 0, 1e-4)) ||
                           (Near(e1.x, 0, 1e-4) && Near(e2.y, 0, 1e-4));
        quad.tint[0] = v[0]->r * materialTint.r;
        quad.tint[1] = v[0]->g * materialTint.g;
        quad.tint[2] = v[0]->b * materialTint.b;
        quad.tint[3] = v[0]->a * materialTint.a;
        for (float& t : quad.tint) t = std::clamp(t, 0.f, 1.f);
        quad.effect = materialEffect >= 0 ? materialEffect : std::clamp(v[0]->effect, 0.f, 1.f);
        quad.additive = blend == BlendMode::Additive;
        if (!state.texture) {
            // Untextured: the colour is the tint; the tone applies to it directly.
            if (quad.effect > 0) {
                const float luma =
                    0.299f * quad.tint[0] + 0.587f * quad.tint[1] + 0.114f * quad.tint[2];
                for (int k = 0; k < 3; ++k) quad.tint[k] += (luma - quad.tint[k]) * quad.effect;
                quad.effect = 0;
            }
            continue;
        }
        if (quad.effect > 0 && (quad.tint[0] < 1 || quad.tint[1] < 1 || quad.tint[2] < 1))
            return toGl();
        // Pixel → (s, t) along the edges → uv, inverted once.
        const double du1 = v[1]->u - v[0]->u, dv1 = v[1]->v - v[0]->v;
        const double du2 = v[3]->u - v[0]->u, dv2 = v[3]->v - v[0]->v;
        const double sx = e2.y / det, sy = -e2.x / det, tx = -e1.y / det, ty = e1.x / det;
        const double ux = du1 * sx + du2 * tx, uy = du1 * sy + du2 * ty;
        const double vx = dv1 * sx + dv2 * tx, vy = dv1 * sy + dv2 * ty;
        const double u0 = v[0]->u - ux * c[0].x - uy * c[0].y;
        const double v0 = v[0]->v - vx * c[0].x - vy * c[0].y;
        // The level GL would read: the full-size one below √2 texels a pixel (see
        // texel_scale.h); the nearest one above it, except that trilinear blending of two
        // levels is left to GL.
        const double rho = std::max(std::hypot(ux * sampling->width, vx * sampling->height),
                                    std::hypot(uy * sampling->width, vy * sampling->height));
        int level = 0;
        if (sampling->mipCount > 1 && rho >= 1.41421356) {
            if (sampling->filter == FilterMode::Trilinear) return toGl();
            level = std::min(sampling->mipCount - 1,
                             static_cast<int>(std::floor(std::log2(rho) + 0.5)));
        }
        levels[q] = level;
        const double lw = sampling->pixels->levels[static_cast<std::size_t>(level)].width;
        const double lh = sampling->pixels->levels[static_cast<std::size_t>(level)].height;
        // Texel x = u·width; texel y counts down from the top row: (1 − v)·height.
        quad.toTexel[0][0] = ux * lw, quad.toTexel[0][1] = uy * lw, quad.toTexel[0][2] = u0 * lw;
        quad.toTexel[1][0] = -vx * lh, quad.toTexel[1][1] = -vy * lh;
        quad.toTexel[1][2] = (1 - v0) * lh;
        quad.point = sampling->filter == FilterMode::Point;
        quad.repeat = sampling->wrap == WrapMode::Repeat;
    }
    for (std::size_t q = 0; q < quads.size(); ++q) {
        if (!state.texture) continue;
        if (!SourceFor(state.texture, levels[q], false)) return toGl();
        if (quads[q].effect > 0 && !SourceFor(state.texture, levels[q], true)) return toGl();
    }
    if (!Acquire(target)) return toGl();

    int clip[4] = {0, 0, target.width, target.height};
    if (state.scissor) {
        clip[0] = std::max(clip[0], state.scissorRect.x);
        clip[1] = std::max(clip[1], state.scissorRect.y);
        clip[2] = std::min(clip[2], state.scissorRect.x + state.scissorRect.width);
        clip[3] = std::min(clip[3], state.scissorRect.y + state.scissorRect.height);
    }
    for (std::size_t q = 0; q < quads.size(); ++q) {
        const Quad& quad = quads[q];
        double minX = quad.corner[0].x, maxX = minX, minY = quad.corner[0].y, maxY = minY;
        for (const Point2& p : quad.corner) {
            minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
        }
        // GL covers the pixels whose centres lie inside; a centre on an edge belongs to the
        // left and the top one (the larger y, rows counting up), as its fill rule says.
        int box[4] = {
            static_cast<int>(std::ceil(minX - 0.5)), static_cast<int>(std::floor(minY - 0.5)) + 1,
            static_cast<int>(std::ceil(maxX - 0.5)), static_cast<int>(std::floor(maxY - 0.5)) + 1};
        box[0] = std::max(box[0], clip[0]), box[1] = std::max(box[1], clip[1]);
        box[2] = std::min(box[2], clip[2]), box[3] = std::min(box[3], clip[3]);
        if (box[0] >= box[2] || box[1] >= box[3]) continue;
        const Source* source = state.texture ? SourceFor(state.texture, levels[q], false) : nullptr;
        const Source* grey =
            state.texture && quad.effect > 0 ? SourceFor(state.texture, levels[q], true) : nullptr;
        DrawQuad(quad, source, grey, box);
        ++quadsDrawn_;
    }
    return true;
}

void CpuCompositor::DrawQuad(const Quad& quad, const Source* source, const Source* grey,
                             const int box[4]) {
    const int bw = box[2] - box[0], bh = box[3] - box[1];
    // Coverage of a quad that is not axis-aligned: one sample at each pixel centre, as GL.
    ImageRef coverage;
    if (!quad.axisAligned) {
        coverage.image = pixman_image_create_bits(PIXMAN_a1, bw, bh, nullptr, 0);
        auto fx = [&](double x) { return pixman_double_to_fixed(x - box[0]); };
        auto fy = [&](double y) { return pixman_double_to_fixed(y - box[1]); };
        const Point2* c = quad.corner;
        pixman_triangle_t triangles[2] = {
            {{fx(c[0].x), fy(c[0].y)}, {fx(c[1].x), fy(c[1].y)}, {fx(c[2].x), fy(c[2].y)}},
            {{fx(c[2].x), fy(c[2].y)}, {fx(c[3].x), fy(c[3].y)}, {fx(c[0].x), fy(c[0].y)}}};
        pixman_add_triangles(coverage.image, 0, 0, 2, triangles);
    }
    // A mask of the colour `c` over the covered pixels (none when it would change nothing).
    auto mask = [&](float r, float g, float b, float a, bool componentAlpha) -> pixman_image_t* {
        const bool one = r >= 1 && g >= 1 && b >= 1 && a >= 1;
        if (!coverage.image) {
            if (one) return nullptr;
            pixman_image_t* solid = Solid(r, g, b, a);
            if (componentAlpha) pixman_image_set_component_alpha(solid, 1);
            return solid;
        }
        if (one && !componentAlpha) return pixman_image_ref(coverage.image);
        pixman_image_t* image =
            pixman_image_create_bits(componentAlpha ? kRgba : PIXMAN_a8, bw, bh, nullptr, 0);
        ImageRef colour(Solid(r, g, b, a));
        pixman_image_composite32(PIXMAN_OP_SRC, colour.image, coverage.image, image, 0, 0, 0, 0, 0,
                                 0, bw, bh);
        if (componentAlpha) pixman_image_set_component_alpha(image, 1);
        return image;
    };
    ImageRef white;
    auto prepare = [&](const Source* s) -> pixman_image_t* {
        if (!s) {
            if (!white.image) white.image = Solid(1, 1, 1, 1);
            return white.image;
        }
        pixman_f_transform_t f;
        pixman_f_transform_init_identity(&f);
        for (int r = 0; r < 2; ++r)
            for (int k = 0; k < 3; ++k) f.m[r][k] = quad.toTexel[r][k];
        pixman_transform_t t;
        pixman_transform_from_pixman_f_transform(&t, &f);
        pixman_image_set_transform(s->image, &t);
        pixman_image_set_filter(
            s->image, quad.point ? PIXMAN_FILTER_NEAREST : PIXMAN_FILTER_BILINEAR, nullptr, 0);
        pixman_image_set_repeat(s->image, quad.repeat ? PIXMAN_REPEAT_NORMAL : PIXMAN_REPEAT_PAD);
        return s->image;
    };
    auto composite = [&](pixman_op_t op, pixman_image_t* src, pixman_image_t* m) {
        pixman_image_composite32(op, src, m, surface_, box[0], box[1], 0, 0, box[0], box[1], bw,
                                 bh);
        if (m) pixman_image_unref(m);
    };
    const float* t = quad.tint;
    const float e = quad.effect;
    pixman_image_t* src = prepare(source);
    if (quad.additive) {
        // GL adds colour × alpha and leaves the target's alpha: a component mask whose alpha
        // is zero does the same.
        const float k = t[3] * (1 - e);
        composite(PIXMAN_OP_ADD, src, mask(t[0] * k, t[1] * k, t[2] * k, 0, true));
        if (grey)
            composite(PIXMAN_OP_ADD, prepare(grey), mask(e * t[3], e * t[3], e * t[3], 0, true));
        return;
    }
    if (e == 0 && t[0] >= 1 && t[1] >= 1 && t[2] >= 1) {
        composite(PIXMAN_OP_OVER, src, mask(t[3], t[3], t[3], t[3], false));
        return;
    }
    // A tinted or toned draw: the target is first darkened by the source's coverage, then
    // the tinted colour (and its grey share) is added.
    composite(PIXMAN_OP_OUT_REVERSE, src, mask(t[3], t[3], t[3], t[3], false));
    const float k = t[3] * (1 - e);
    composite(PIXMAN_OP_ADD, src, mask(t[0] * k, t[1] * k, t[2] * k, t[3], true));
    if (grey) composite(PIXMAN_OP_ADD, prepare(grey), mask(e * t[3], e * t[3], e * t[3], 0, true));
}

}  // namespace stage
