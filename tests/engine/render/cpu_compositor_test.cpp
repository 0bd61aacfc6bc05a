// The CPU compositor against GL: the same batches drawn by each back end into a render
// texture give the same pixels, and the batches it cannot draw go to GL.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "engine/render/cpu_compositor.h"
#include "engine/render/draw_batcher.h"
#include "engine/render/gl.h"
#include "engine/render/graphics_device.h"
#include "engine/render/material.h"
#include "engine/render/render_texture.h"
#include "engine/render/shader.h"
#include "tests/engine/render/render_fixture.h"

namespace stage::testing {
namespace {

TEST(RenderBackendChoice, FollowsTheSettingElseTheRasteriser) {
    EXPECT_EQ(ChooseRenderBackend(nullptr, true), RenderBackend::Cpu);
    EXPECT_EQ(ChooseRenderBackend(nullptr, false), RenderBackend::Gl);
    EXPECT_EQ(ChooseRenderBackend("", true), RenderBackend::Cpu);
    EXPECT_EQ(ChooseRenderBackend("gl", true), RenderBackend::Gl);
    EXPECT_EQ(ChooseRenderBackend("cpu", false), RenderBackend::Cpu);
    EXPECT_THROW(ChooseRenderBackend("vulkan", true), GraphicsError);
}

// One batch: quads in target pixels (bottom-left origin) with their uv rectangle.
struct QuadDraw {
    float x0, y0, x1, y1;
    float turnDegrees = 0;
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
    Color color = Color::white();
    float effect = 0;
};

enum class Source { None, Ramp, Disc, SmallDisc, Mipmapped, Repeating };

struct Case {
    const char* what;
    Source source;
    const char* shader;
    Color clear;
    std::vector<QuadDraw> quads;
    std::optional<ScissorRect> scissor = std::nullopt;
    Color materialTint = Color::white();
    float materialEffect = 0;
    StencilStep stencil = StencilStep::None;
    // Channel tolerance: the goldens' 3, or 4 where a tinted soft edge is drawn: pixman holds
    // texels premultiplied in 8 bits, which keeps less of a faint texel's colour than GL's
    // straight texels, and the tint scales that loss up.
    int tolerance = 3;
    // The colour clear made by the compositor, as a camera's (pending until the first draw),
    // rather than by GL before the compositor reads the target.
    bool clearHere = false;
};

constexpr int kSize = 64;

class SetRenderer {
  public:
    explicit SetRenderer(const char* value) {
        if (const char* before = std::getenv("PULSEREEL_RENDERER")) before_ = before;
        setenv("PULSEREEL_RENDERER", value, 1);
    }
    ~SetRenderer() {
        if (before_)
            setenv("PULSEREEL_RENDERER", before_->c_str(), 1);
        else
            unsetenv("PULSEREEL_RENDERER");
    }

  private:
    std::optional<std::string> before_;
};

// The fixture's test pictures, for tests that make their own engines.
struct Pictures : RenderTest {
    using RenderTest::DiscTexture;
    using RenderTest::RampTexture;
};

std::shared_ptr<Texture> SourceTexture(Source source) {
    switch (source) {
        case Source::None:
            return nullptr;
        case Source::Ramp:
            return Pictures::RampTexture(24, 16);
        case Source::Disc:
            return Pictures::DiscTexture(20);
        case Source::SmallDisc:
            return Pictures::DiscTexture(12);
        case Source::Mipmapped: {
            // Stripes that average to grey: which level is read shows in the result.
            std::vector<std::uint8_t> p(128 * 128 * 4);
            for (int y = 0; y < 128; ++y)
                for (int x = 0; x < 128; ++x) {
                    std::uint8_t* o = p.data() + (y * 128 + x) * 4;
                    o[0] = ((x / 2) % 2) ? 255 : 0;
                    o[1] = 128, o[2] = ((y / 2) % 2) ? 255 : 0, o[3] = 255;
                }
            TextureOptions options;
            options.mipmaps = MipmapMode::Build;
            return Texture::FromPixels({128, 128, p.data(), 0}, ColorSpace::Srgb, options);
        }
        case Source::Repeating: {
            TextureOptions options;
            options.wrap = WrapMode::Repeat;
            std::vector<std::uint8_t> p = {255, 0,   0, 255, 0,   0,   255, 255,
                                           0,   255, 0, 255, 255, 255, 255, 255};
            return Texture::FromPixels({2, 2, p.data(), 0}, ColorSpace::Srgb, options);
        }
    }
    return nullptr;
}

struct Drawn {
    Picture picture;
    std::uint64_t quadsOnCpu = 0, batchesToGl = 0;
};

// Draws the case with the back end `renderer` names and reads the render texture back;
// `bands` > 0 makes the CPU compositor draw every quad in that many bands.
Drawn DrawCase(const char* renderer, const Case& c, unsigned bands = 0) {
    SetRenderer set(renderer);
    Engine engine(std::make_unique<FixedClock>(1.0 / 30.0), EngineOptions{1});
    RenderSystem& render = engine.Service<RenderSystem>();
    render.StartHeadless(16, 16);
    GraphicsDevice& device = render.device();
    if (bands > 0 && device.compositor()) device.compositor()->SetBanding(bands, 0);
    auto target = RenderTexture::Create(kSize, kSize);
    std::shared_ptr<Texture> texture = SourceTexture(c.source);
    std::shared_ptr<Material> material;
    if (std::string(c.shader) != "UI/Default") {
        material = Material::WithShader(c.shader, "test");
        material->SetColor("_TintColor", c.materialTint);
        material->SetFloat("_EffectAmount", c.materialEffect);
    }
    DrawBatcher& batcher = device.batcher();
    batcher.Begin(target->target());
    glDisable(GL_SCISSOR_TEST);
    if (c.clearHere && device.compositor()) {
        // A stencil left set, as a frame before could leave it: the compositor's clear is a
        // camera's, depth and stencil included.
        glClearStencil(1);
        glClear(GL_STENCIL_BUFFER_BIT);
        glClearStencil(0);
        device.compositor()->Clear(target->target(), c.clear);
    } else {
        glClearColor(c.clear.r, c.clear.g, c.clear.b, c.clear.a);
        glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }
    DrawState state;
    state.shader = Shader::Find(c.shader).get();
    state.material = material.get();
    state.texture = texture ? texture->glTexture() : 0;
    state.scissor = c.scissor.has_value();
    if (c.scissor) state.scissorRect = *c.scissor;
    state.stencil = c.stencil;
    state.matrix = Matrix4x4::Ortho(0, kSize, 0, kSize, -1, 1);
    for (const QuadDraw& q : c.quads) {
        Vertex v[4];
        const float px[4] = {q.x0, q.x0, q.x1, q.x1}, py[4] = {q.y0, q.y1, q.y1, q.y0};
        const float u[4] = {q.u0, q.u0, q.u1, q.u1}, vv[4] = {q.v0, q.v1, q.v1, q.v0};
        const float a = q.turnDegrees * 3.14159265f / 180.0f;
        const float cx = (q.x0 + q.x1) / 2, cy = (q.y0 + q.y1) / 2;
        for (int i = 0; i < 4; ++i) {
            const float dx = px[i] - cx, dy = py[i] - cy;
            v[i].x = cx + dx * std::cos(a) - dy * std::sin(a);
            v[i].y = cy + dx * std::sin(a) + dy * std::cos(a);
            v[i].u = u[i], v[i].v = vv[i];
            v[i].r = q.color.r, v[i].g = q.color.g, v[i].b = q.color.b, v[i].a = q.color.a;
            v[i].effect = q.effect;
        }
        batcher.AddQuad(state, v);
    }
    batcher.Finish();
    Drawn drawn;
    drawn.picture = ReadPixels(target->target());
    if (CpuCompositor* compositor = device.compositor()) {
        drawn.quadsOnCpu = compositor->quadsDrawn();
        drawn.batchesToGl = compositor->batchesToGl();
    }
    return drawn;
}

// The largest channel difference, and how many pixels differ by more than `tolerance`.
std::pair<int, int> Compare(const Picture& a, const Picture& b, int tolerance) {
    int worst = 0, over = 0;
    for (std::size_t i = 0; i < a.pixels.size(); i += 4) {
        int pixelWorst = 0;
        for (int k = 0; k < 4; ++k)
            pixelWorst = std::max(pixelWorst, std::abs(a.pixels[i + k] - b.pixels[i + k]));
        worst = std::max(worst, pixelWorst);
        if (pixelWorst > tolerance) ++over;
    }
    return {worst, over};
}

const Color kOpaqueGrey(0.2f, 0.3f, 0.4f, 1), kClear(0, 0, 0, 0);

// A batch of each kind of draw the compositor handles.
std::vector<Case> EngineVocabulary() {
    return {
        {"a picture scaled up, bilinear",
         Source::Ramp,
         "UI/Default",
         kOpaqueGrey,
         {{4, 6, 60, 58}}},
        {"at 60 % opacity over a transparent target",
         Source::Ramp,
         "UI/Default",
         kClear,
         {{0, 0, 64, 64, 0, 0, 0, 1, 1, Color(1, 1, 1, 0.6f)}}},
        {"tinted",
         Source::Ramp,
         "UI/Default",
         kOpaqueGrey,
         {{8, 8, 56, 40, 0, 0, 0, 1, 1, Color(1, 0.5f, 0.25f, 0.8f)}}},
        {"toned half way",
         Source::Ramp,
         "UI/Default",
         kOpaqueGrey,
         {{8, 8, 56, 40, 0, 0, 0, 1, 1, Color::white(), 0.5f}}},
        {"a soft disc, part of a picture",
         Source::Disc,
         "UI/Default",
         kOpaqueGrey,
         {{10, 10, 50, 50, 0, 0.1f, 0.1f, 0.9f, 0.9f}}},
        {"untextured tint, toned",
         Source::None,
         "UI/Default",
         kOpaqueGrey,
         {{0, 0, 64, 64, 0, 0, 0, 1, 1, Color(1, 0.55f, 0.3f, 0.25f), 1}}},
        {"additive sprites with a material tint",
         Source::Disc,
         "Mobile/Particles/Additive",
         kClear,
         {{4, 4, 28, 28, 0, 0, 0, 1, 1, Color(1, 0.9f, 0.6f, 0.8f)},
          {16, 16, 40, 40, 0, 0, 0, 1, 1, Color::white()},
          {30, 10, 60, 40, 0, 0, 0, 1, 1, Color(0.5f, 1, 1, 0.5f)}},
         std::nullopt,
         Color(1, 1, 0.5f, 1)},
        {"alpha-blended particles",
         Source::Disc,
         "Mobile/Particles/Alpha Blended",
         kOpaqueGrey,
         {{4, 4, 40, 40}, {20, 20, 60, 60, 0, 0, 0, 1, 1, Color(0, 1, 0, 0.7f)}},
         std::nullopt,
         Color::white(),
         0,
         StencilStep::None,
         4},
        {"grayscale material",
         Source::Ramp,
         "GrayscaleEffect",
         kOpaqueGrey,
         {{0, 0, 64, 64}},
         std::nullopt,
         Color::white(),
         0.75f},
        {"inside a scissor rect",
         Source::Ramp,
         "UI/Default",
         kOpaqueGrey,
         {{0, 0, 64, 64}},
         ScissorRect{10, 20, 30, 17}},
        {"repeating",
         Source::Repeating,
         "UI/Default",
         kOpaqueGrey,
         {{0, 0, 64, 64, 0, 0, 0, 3, 3}}},
        {"a mipmapped picture at a quarter of its size",
         Source::Mipmapped,
         "UI/Default",
         kOpaqueGrey,
         {{16, 16, 48, 48}}},
        {"turned 20 degrees", Source::Ramp, "UI/Default", kOpaqueGrey, {{12, 12, 52, 52, 20}}},
        {"a quad at zero opacity over a picture",
         Source::Ramp,
         "UI/Default",
         kOpaqueGrey,
         {{4, 6, 60, 58}, {0, 0, 64, 64, 0, 0, 0, 1, 1, Color(1, 1, 1, 0.001f)}}},
        {"a small picture toned and faded over the whole target",
         Source::Ramp,
         "UI/Default",
         kOpaqueGrey,
         {{0, 0, 64, 64, 0, 0, 0, 1, 1, Color(1, 1, 1, 0.7f), 0.4f}}},
        // Its transparent corners left out, a few rows at a time.
        {"a small soft disc tinted over the whole target",
         Source::SmallDisc,
         "UI/Default",
         kOpaqueGrey,
         {{0, 0, 64, 64, 0, 0, 0, 1, 1, Color(1, 0.8f, 0.6f, 0.9f)}}},
        {"a small soft disc toned and faded over the whole target",
         Source::SmallDisc,
         "UI/Default",
         kOpaqueGrey,
         {{0, 0, 64, 64, 0, 0, 0, 1, 1, Color(1, 1, 1, 0.8f), 0.5f}}},
        // Over a pending clear: the clear filled in (in bands, each its own rows), an opaque
        // backing turned into the clear, an opaque picture that hides it.
        {"a pending clear under a small picture",
         Source::Disc,
         "UI/Default",
         kOpaqueGrey,
         {{10, 10, 50, 50}},
         std::nullopt,
         Color::white(),
         0,
         StencilStep::None,
         3,
         true},
        {"an opaque backing over a pending clear",
         Source::None,
         "UI/Default",
         kClear,
         {{0, 0, 64, 64, 0, 0, 0, 1, 1, Color(0.2f, 0.5f, 0.7f, 1)},
          {8, 8, 40, 40, 0, 0, 0, 1, 1, Color(1, 0, 0, 0.5f)}},
         std::nullopt,
         Color::white(),
         0,
         StencilStep::None,
         3,
         true},
        {"an opaque picture hiding a pending clear",
         Source::Ramp,
         "UI/Default",
         kClear,
         {{0, 0, 64, 64}, {8, 8, 40, 40, 0, 0, 0, 1, 1, Color(1, 1, 1, 0.5f)}},
         std::nullopt,
         Color::white(),
         0,
         StencilStep::None,
         3,
         true},
    };
}

TEST(CpuCompositor, DrawsWhatGlDrawsForTheEngineVocabulary) {
    for (const Case& c : EngineVocabulary()) {
        // Turned quads have a test of their own below.
        if (c.quads[0].turnDegrees != 0) continue;
        SCOPED_TRACE(c.what);
        const Drawn gl = DrawCase("gl", c);
        const Drawn cpu = DrawCase("cpu", c);
        EXPECT_EQ(cpu.batchesToGl, 0u);
        EXPECT_EQ(cpu.quadsOnCpu, c.quads.size());
        auto [worst, over] = Compare(gl.picture, cpu.picture, c.tolerance);
        EXPECT_EQ(over, 0) << "worst channel difference " << worst;
    }
}

// Bands of rows drawn at once on several threads give every pixel exactly as one band does,
// for every kind of draw (band edges cross each quad, its coverage and its scissor).
TEST(CpuCompositor, DrawsTheSamePixelsInBandsAsInOne) {
    for (const Case& c : EngineVocabulary()) {
        SCOPED_TRACE(c.what);
        const Drawn whole = DrawCase("cpu", c, 1);
        for (unsigned bands : {2u, 5u, 7u}) {
            const Drawn banded = DrawCase("cpu", c, bands);
            EXPECT_EQ(banded.quadsOnCpu, c.quads.size()) << bands << " bands";
            auto [worst, over] = Compare(whole.picture, banded.picture, 0);
            EXPECT_EQ(over, 0) << bands << " bands: worst channel difference " << worst;
        }
    }
}

TEST(CpuCompositor, TurnedQuadsDifferFromGlOnlyAlongTheirEdges) {
    const Case turned{
        "turned 20 degrees", Source::Ramp, "UI/Default", kOpaqueGrey, {{12, 12, 52, 52, 20}}};
    const Drawn gl = DrawCase("gl", turned);
    const Drawn cpu = DrawCase("cpu", turned);
    EXPECT_EQ(cpu.batchesToGl, 0u);
    // Both sample each pixel's centre; a centre within rounding of an edge may fall either
    // way, which is at most a pixel along each side.
    auto [worst, over] = Compare(gl.picture, cpu.picture, 3);
    EXPECT_LE(over, 4 * 44) << "worst channel difference " << worst;
}

TEST(CpuCompositor, LeavesStencilStepsToGlAndKeepsWhatItDrewBefore) {
    Case masked{"a stencil test", Source::Ramp, "UI/Default", kOpaqueGrey, {{0, 0, 64, 64}}};
    masked.stencil = StencilStep::Test;  // the cleared stencil is 0, the reference 0: passes
    const Drawn gl = DrawCase("gl", masked);
    const Drawn cpu = DrawCase("cpu", masked);
    EXPECT_EQ(cpu.batchesToGl, 1u);
    EXPECT_EQ(cpu.quadsOnCpu, 0u);
    EXPECT_EQ(Compare(gl.picture, cpu.picture, 0).second, 0);
    // After the compositor's own clear, GL's stencil test still finds the stencil cleared.
    masked.clearHere = true;
    const Drawn afterClear = DrawCase("cpu", masked);
    EXPECT_EQ(afterClear.batchesToGl, 1u);
    EXPECT_EQ(Compare(gl.picture, afterClear.picture, 0).second, 0);
}

}  // namespace
}  // namespace stage::testing
