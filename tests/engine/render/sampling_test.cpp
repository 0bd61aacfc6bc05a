// Texel scale of a batch and the sampler the batcher picks from it: trilinear textures drawn
// at near their size read the full-size level only; smaller, they keep blending levels.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/render/draw_batcher.h"
#include "engine/render/texel_scale.h"
#include "engine/ui/image.h"
#include "tests/engine/render/render_fixture.h"

namespace stage::testing {
namespace {

struct Quad {
    Vertex v[4];
    std::uint32_t indices[6] = {0, 1, 2, 2, 3, 0};
};

// A quad from (x0, y0) to (x1, y1) in pixels of a 64×64 target (uv 0..1), optionally turned
// about its first corner and drawn with clip-space w per corner.
Quad MakeQuad(float x0, float y0, float x1, float y1, float turnDegrees = 0,
              const float w[4] = nullptr) {
    Quad q;
    const float px[4] = {x0, x0, x1, x1}, py[4] = {y0, y1, y1, y0}, u[4] = {0, 0, 1, 1},
                v[4] = {0, 1, 1, 0};
    const float a = turnDegrees * 3.14159265f / 180.0f;
    for (int i = 0; i < 4; ++i) {
        const float dx = px[i] - x0, dy = py[i] - y0;
        const float x = x0 + dx * std::cos(a) - dy * std::sin(a),
                    y = y0 + dx * std::sin(a) + dy * std::cos(a);
        const float cw = w ? w[i] : 1.0f;
        // Clip space holds x·w: the same pixel whatever w is, as a perspective matrix makes it.
        q.v[i].x = (x / 32.0f - 1.0f) * cw;
        q.v[i].y = (y / 32.0f - 1.0f) * cw;
        q.v[i].z = cw;  // the matrix below copies z into w
        q.v[i].u = u[i];
        q.v[i].v = v[i];
    }
    return q;
}

TEST(TexelScale, MeasuresTheLongerScreenAxisOfEachTriangleAndTheLargestOfThem) {
    // x, y pass through; w is the vertex's z.
    Matrix4x4 toClip;
    toClip.m[2][2] = 0;
    toClip.m[2][3] = 1;
    toClip.m[3][3] = 0;
    const float inf = std::numeric_limits<float>::infinity();
    const float perspective[4] = {1, 2, 2, 1};
    struct Case {
        const char* what;
        Quad quad;
        float expected;
    };
    const Case cases[] = {
        {"32 texels on 32 pixels", MakeQuad(0, 0, 32, 32), 1.0f},
        {"on 16 pixels", MakeQuad(0, 0, 16, 16), 2.0f},
        {"on 64 pixels: magnified", MakeQuad(0, 0, 64, 64), 0.5f},
        {"squeezed on one axis only", MakeQuad(0, 0, 32, 8), 4.0f},
        {"turned 30 degrees at 1:1", MakeQuad(10, 10, 42, 42, 30), 1.0f},
        {"in perspective", MakeQuad(0, 0, 32, 32, 0, perspective), inf},
        {"no area", MakeQuad(0, 0, 32, 0), 0.0f},
    };
    for (const Case& c : cases) {
        float scale = MaxTexelsPerPixel(c.quad.v, c.quad.indices, 6, toClip, 64, 64, 32, 32);
        if (std::isinf(c.expected)) {
            EXPECT_TRUE(std::isinf(scale)) << c.what;
        } else {
            EXPECT_NEAR(scale, c.expected, 1e-3f) << c.what;
        }
    }
    // Two quads in one batch: the smaller one decides.
    Quad a = MakeQuad(0, 0, 32, 32), b = MakeQuad(0, 0, 8, 8);
    Vertex both[8];
    std::uint32_t indices[12];
    for (int i = 0; i < 4; ++i) both[i] = a.v[i], both[4 + i] = b.v[i];
    for (int i = 0; i < 6; ++i) indices[i] = a.indices[i], indices[6 + i] = b.indices[i] + 4;
    EXPECT_NEAR(MaxTexelsPerPixel(both, indices, 12, toClip, 64, 64, 32, 32), 4.0f, 1e-3f);
}

// 32×32 with levels of distinct colours: red (32), green (16), blue (8), then white.
std::shared_ptr<Texture> LevelColouredTexture() {
    TextureData data;
    data.colorSpace = ColorSpace::Linear;
    const std::uint8_t colours[][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    for (int size = 32, level = 0; size >= 1; size /= 2, ++level) {
        Picture l{size, size,
                  std::vector<std::uint8_t>(static_cast<std::size_t>(size) * size * 4, 255)};
        if (level < 3)
            for (std::size_t p = 0; p < l.pixels.size(); p += 4)
                for (int c = 0; c < 3; ++c) l.pixels[p + c] = colours[level][c];
        data.levels.push_back(std::move(l));
    }
    TextureOptions options;
    options.filter = FilterMode::Trilinear;
    return Texture::Create(std::move(data), options, "levels");
}

TEST_F(RenderTest,
       TrilinearTexturesNearTheirSizeShowTheFullSizeLevelAloneAndBlendLevelsWhenSmaller) {
    StartScreen(64, 64);
    // Two textures, so that the two images are two batches: a batch is sampled as its
    // smallest triangle needs.
    auto texture = LevelColouredTexture(), other = LevelColouredTexture();
    GameObject& canvas = MakeCanvas();
    // 32 texels on 26 pixels: a level of detail of 0.3, where trilinear filtering would mix
    // in 30% of the green level.
    MakeRect(canvas, "Near size", Rect(0, 0, 26, 26))
        .AddComponent<Image>()
        .SetSprite(SpriteOf(texture));
    // On 11 pixels: a level of detail of 1.5, between green and blue.
    MakeRect(canvas, "Small", Rect(40, 40, 11, 11))
        .AddComponent<Image>()
        .SetSprite(SpriteOf(other));
    Picture frame = Frame();

    Rgba near = PixelAt(frame, 13, 64 - 13);
    EXPECT_EQ(near.r, 255);
    EXPECT_EQ(near.g, 0);
    Rgba small = PixelAt(frame, 45, 64 - 45);
    EXPECT_LT(small.r, 40);
    EXPECT_GT(small.g, 40);
    EXPECT_GT(small.b, 40);
}

}  // namespace
}  // namespace stage::testing
