/*
 * Builds the picture, the material and the quad that a glowing component needs to draw itself. A
 * component keeps the material it gets from GlowMaterial() and passes it to AddGlowQuad() on each
 * draw, with GlowTexture() or a picture of its own. AddGlowQuad() turns centre, size and colour
 * into four world-space vertices and hands them to the context's batcher with the state to draw
 * them under. The spot is shared by all callers, while each GlowMaterial() call makes a new
 * material.
 */
#include "engine/fx/glow.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/draw_batcher.h"

namespace stage {

std::shared_ptr<Texture> GlowTexture() {
    static const std::shared_ptr<Texture> texture = [] {
        constexpr int kSize = 64;
        std::vector<std::uint8_t> pixels(kSize * kSize * 4);
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                // Samples at texel centres, mapped to -1..1: x = 0 gives -0.984 and x = 63 gives
                // 0.984, so the spot is symmetric.
                float dx = (x + 0.5f) / kSize * 2 - 1;
                float dy = (y + 0.5f) / kSize * 2 - 1;
                // The clamp keeps the corners empty. There the squared distance reaches about
                // 1.94, and squaring 1 - 1.94 would give an alpha near 0.88 instead of 0.
                float r2 = std::min(1.0f, dx * dx + dy * dy);
                float falloff = (1 - r2) * (1 - r2);  // smooth at the centre and at the rim
                std::uint8_t* p = pixels.data() + (y * kSize + x) * 4;
                p[0] = p[1] = p[2] = 255;
                p[3] = static_cast<std::uint8_t>(std::lround(falloff * 255));
            }
        TextureOptions options;
        options.readability = Readability::Readable;
        return Texture::FromPixels({kSize, kSize, pixels.data(), 0}, ColorSpace::Linear, options,
                                   "Glow");
    }();
    return texture;
}

std::shared_ptr<Material> GlowMaterial(const char* name) {
    auto material = Material::WithShader("Mobile/Particles/Additive", name);
    if (!material) throw std::logic_error("no shader named Mobile/Particles/Additive");
    material->SetColor("_TintColor", Color::white());
    return material;
}

void AddGlowQuad(DrawContext& context, Material& material, Texture& texture, Vector3 center,
                 float size, Color color) {
    // Written as a negation so that a NaN size is rejected along with zero and negative ones.
    if (!(size > 0)) return;
    Vector3 right{1, 0, 0}, up{0, 1, 0};
    // With no camera the axes stay as they are and the square lies in the world's XY plane.
    if (context.camera) {
        Quaternion turn = context.camera->transform().rotation();
        right = turn * right;
        up = turn * up;
    }
    Vector3 r = right * (size * 0.5f);
    Vector3 u = up * (size * 0.5f);
    Vertex quad[4];
    // Corners run round the square from bottom left through top left, and uvs lists them in the
    // same order; change both together.
    Vector3 corners[4] = {center - r - u, center - r + u, center + r + u, center + r - u};
    float uvs[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    for (int i = 0; i < 4; ++i) {
        quad[i].x = corners[i].x;
        quad[i].y = corners[i].y;
        quad[i].z = corners[i].z;
        quad[i].u = uvs[i][0];
        quad[i].v = uvs[i][1];
        quad[i].r = color.r;
        quad[i].g = color.g;
        quad[i].b = color.b;
        quad[i].a = color.a;
    }
    DrawState state;
    state.shader = material.shader().get();
    state.material = &material;
    state.texture = texture.glTexture();
    state.matrix = context.viewProjection;
    context.batcher.AddQuad(state, quad);
}

}  // namespace stage
