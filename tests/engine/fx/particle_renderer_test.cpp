// Drawing particles, lights and flares: quads, sizes, own materials, glows and a golden image.
#include <cmath>

#include "engine/fx/glow.h"
#include "engine/fx/lens_flare.h"
#include "engine/fx/light.h"
#include "engine/fx/particle_system_renderer.h"
#include "fx_render_fixture.h"

namespace stage::testing {
namespace {

// Width and height of quad `index` among `vertices` (bottom-left, top-left, top-right, ...).
Vector2 QuadSize(const std::vector<Vertex>& vertices, std::size_t index) {
    // Each quad takes four vertices in a row, with the bottom-right corner last. Measuring the
    // edges as lengths, not as x and y differences, gives the right size for a turned quad too.
    const Vertex* q = &vertices[index * 4];
    Vector3 bl{q[0].x, q[0].y, q[0].z}, tl{q[1].x, q[1].y, q[1].z}, br{q[3].x, q[3].y, q[3].z};
    return {(br - bl).Length(), (tl - bl).Length()};
}

// The two limits are fractions of the view height, so in a view of 10 a minimum of 0.1 means 1
// unit. The name also becomes part of the test's name, so it must be unique and hold only letters
// and digits.
struct QuadSizeCase {
    const char* name;
    float startSize;
    Vector3 sizeMultipliers;  // size over lifetime, separate axes
    float minParticleSize, maxParticleSize;
    Vector2 expected;  // in a view 10 units tall
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in failures instead
// of the struct's raw bytes.
void PrintTo(const QuadSizeCase& c, std::ostream* os) {
    *os << c.name;
}

class QuadSizeTest : public FxTest, public ::testing::WithParamInterface<QuadSizeCase> {};

TEST_P(QuadSizeTest, QuadsTakeTheParticleSizeWithinTheViewFractions) {
    const QuadSizeCase& c = GetParam();
    ParticleSystem& system = MakeSystem();
    // With emission off, the three particles from Emit are the only ones, which the exact quad
    // count below depends on.
    system.emission.enabled = false;
    system.main.startSize = c.startSize;
    system.sizeOverLifetime.enabled = true;
    // Without separate axes the y multiplier would have no say of its own. The z multiplier of the
    // case is not passed on, as a flat quad has only a width and a height.
    system.sizeOverLifetime.separateAxes = true;
    system.sizeOverLifetime.xMultiplier = c.sizeMultipliers.x;
    system.sizeOverLifetime.yMultiplier = c.sizeMultipliers.y;
    auto& renderer = system.gameObject().AddComponent<ParticleSystemRenderer>();
    renderer.minParticleSize = c.minParticleSize;
    renderer.maxParticleSize = c.maxParticleSize;
    system.Emit(3);
    std::vector<Vertex> vertices;
    ParticleView view;
    view.viewHeight = 10;
    // An ASSERT, because the loop reads twelve vertices and must not run if fewer were built.
    ASSERT_EQ(renderer.BuildQuads(view, vertices), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        Vector2 size = QuadSize(vertices, i);
        EXPECT_NEAR(size.x, c.expected.x, 1e-4f) << "quad " << i;
        EXPECT_NEAR(size.y, c.expected.y, 1e-4f) << "quad " << i;
    }
}

// The limits act on the longer side and scale both sides alike. In MinimumKeepsTheShape the
// particle is 0.04 by 0.02, the minimum is 0.1 * 10 = 1, so both sides grow 25 times to 1 by 0.5.
// A particle of size 0 has no shape to keep and becomes a square of 0.05 * 10 = 0.5.
// HugeHeldAtTheMaximum comes down from 40 to 0.2 * 10 = 2.
INSTANTIATE_TEST_SUITE_P(
    Fx, QuadSizeTest,
    ::testing::Values(QuadSizeCase{"AsIs", 2, {1, 1, 1}, 0, 0.5f, {2, 2}},
                      QuadSizeCase{"XMultiplierWidensOnly", 2, {2, 1, 1}, 0, 0.5f, {4, 2}},
                      QuadSizeCase{"TinyHeldAtTheMinimum", 0.01f, {1, 1, 1}, 0.1f, 0.5f, {1, 1}},
                      QuadSizeCase{"MinimumKeepsTheShape", 0.02f, {2, 1, 1}, 0.1f, 0.5f, {1, 0.5f}},
                      QuadSizeCase{
                          "NoSizeBecomesTheMinimumSquare", 0, {1, 1, 1}, 0.05f, 0.5f, {0.5f, 0.5f}},
                      QuadSizeCase{"HugeHeldAtTheMaximum", 40, {1, 1, 1}, 0, 0.2f, {2, 2}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FxTest, QuadsFaceTheViewTurnWithTheParticleAndSampleTheirSheetTile) {
    ParticleSystem& system = MakeSystem();
    system.emission.enabled = false;
    system.shape.shapeType = ShapeType::Point;
    system.main.startSpeed = 0.0f;
    system.main.startRotation = 90.0f;
    system.main.startColor = Color(1, 0, 0, 0.5f);
    // Replaces the 100 seconds set by MakeSystem. The sheet's four tiles share the lifetime, so at
    // 0.3 of it the particle is at 0.3 * 4 = 1.2, inside the second tile; with the long lifetime
    // it would still show the first.
    system.main.startLifetime = 1.0f;
    system.textureSheetAnimation.enabled = true;
    system.textureSheetAnimation.numTilesX = 2;
    system.textureSheetAnimation.numTilesY = 2;
    system.transform().SetLocalPosition({3, 4, 0});
    auto& renderer = system.gameObject().AddComponent<ParticleSystemRenderer>();
    system.Emit(1);
    system.Simulate(0.3f, 0.1f);  // the second tile: top row, right column
    std::vector<Vertex> v;
    ASSERT_EQ(renderer.BuildQuads(ParticleView{}, v), 1u);
    // Turned a quarter: the quad's bottom-left corner sits at the particle's lower right.
    EXPECT_NEAR(v[0].x, 3.5f, 1e-4f);
    // The corner starts at (-0.5, -0.5) from the centre, and a quarter turn counterclockwise takes
    // it to (0.5, -0.5). Added to the particle's place at (3, 4), that is (3.5, 3.5).
    EXPECT_NEAR(v[0].y, 3.5f, 1e-4f);
    // Turning moves the positions but not the texture coordinates: the first vertex keeps the
    // tile's lower left and the third its upper right. Since v grows upward, the top right tile
    // spans 0.5 to 1 both ways.
    EXPECT_FLOAT_EQ(v[0].u, 0.5f);
    EXPECT_FLOAT_EQ(v[0].v, 0.5f);
    EXPECT_FLOAT_EQ(v[2].u, 1.0f);
    EXPECT_FLOAT_EQ(v[2].v, 1.0f);
    // The start colour reaches the vertices with its alpha kept apart: red stays 1 and is not
    // multiplied down to 0.5.
    EXPECT_EQ(v[0].r, 1.0f);
    EXPECT_EQ(v[0].a, 0.5f);
}

TEST_F(FxTest, EachRendererGetsItsOwnCopyOfTheSharedMaterial) {
    auto shared = Material::WithShader("Mobile/Particles/Additive", "shared");
    shared->SetColor("_TintColor", Color(0.5f, 0.5f, 0.5f, 1));
    auto& a = MakeSystem("a").gameObject().AddComponent<ParticleSystemRenderer>();
    auto& b = MakeSystem("b").gameObject().AddComponent<ParticleSystemRenderer>();
    a.sharedMaterial = shared;
    b.sharedMaterial = shared;
    // Only a's own copy turns red; the checks below catch a change that leaks into the shared
    // material or, through it, into b.
    a.material().SetColor("_TintColor", Color::red());
    EXPECT_NE(&a.material(), &b.material());
    EXPECT_EQ(b.material().GetColor("_TintColor"), Color(0.5f, 0.5f, 0.5f, 1));
    EXPECT_EQ(shared->GetColor("_TintColor"), Color(0.5f, 0.5f, 0.5f, 1));
    EXPECT_EQ(a.material().shader()->name(), "Mobile/Particles/Additive");

    GameObject& copy = Engine::Instantiate(a.gameObject());
    auto* copied = copy.GetComponent<ParticleSystemRenderer>();
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(&copied->material(), &a.material()) << "a copied renderer has a material of its own";
    // Red, not the shared grey, shows that the clone starts from the values of a's own material at
    // the time of copying.
    EXPECT_EQ(copied->material().GetColor("_TintColor"), Color::red());

    auto other = Material::WithShader("Mobile/Particles/Alpha Blended", "other");
    a.sharedMaterial = other;
    EXPECT_EQ(a.material().shader()->name(), "Mobile/Particles/Alpha Blended")
        << "a new shared material is copied anew";

    auto& plain = MakeSystem("plain").gameObject().AddComponent<ParticleSystemRenderer>();
    // Clear is the fallback for a missing property, so getting white shows that a renderer without
    // a shared material still has a tint set.
    EXPECT_EQ(plain.material().GetColor("_TintColor", Color::clear()), Color::white());
}

TEST_F(FxTest, ReplacingTheSharedMaterialKeepsTheOwnMaterialObjectAndItsTint) {
    auto first = Material::WithShader("Mobile/Particles/Additive", "first");
    // Each property tests one rule of the switch: _InvFade exists only in the first material and
    // must go, _Glow only in the second and must arrive, and _TintColor is in the second but was
    // also set on the own material, which wins.
    first->SetFloat("_InvFade", 2);
    auto second = Material::WithShader("Mobile/Particles/Alpha Blended", "second");
    second->SetColor("_TintColor", Color(0, 0, 1, 1));
    second->SetFloat("_Glow", 3);
    auto& renderer = MakeSystem("tinted").gameObject().AddComponent<ParticleSystemRenderer>();
    renderer.sharedMaterial = first;
    Material& own = renderer.material();
    own.SetColor("_TintColor", Color::red());
    // The handle would go dead if the switch destroyed the own material and built another, even if
    // the new one had the same values.
    Ref<Material> held(&own);

    renderer.sharedMaterial = second;
    Material& rebased = renderer.material();
    EXPECT_EQ(&rebased, &own) << "the own material stays the same object";
    ASSERT_TRUE(IsAlive(held)) << "a handle to the own material still reaches it";
    EXPECT_EQ(held->shader()->name(), "Mobile/Particles/Alpha Blended");
    EXPECT_EQ(held->GetFloat("_Glow"), 3) << "the new shared material's values are taken";
    EXPECT_FALSE(held->HasProperty("_InvFade")) << "the old shared material's values are gone";
    EXPECT_EQ(held->GetColor("_TintColor"), Color::red()) << "the tint set on it is kept";
    EXPECT_EQ(second->GetColor("_TintColor"), Color(0, 0, 1, 1)) << "the shared one is untouched";

    // Clearing the shared material changes nothing in the own one: it keeps the second material's
    // shader and the red tint.
    renderer.sharedMaterial = Ref<Material>{};
    EXPECT_EQ(&renderer.material(), &own);
    EXPECT_EQ(own.shader()->name(), "Mobile/Particles/Alpha Blended");
    EXPECT_EQ(own.GetColor("_TintColor"), Color::red());
}

TEST_F(FxTest, LightAndFlareValuesShapeTheirGlow) {
    auto& light = GameObject::Create("light").AddComponent<Light>();
    light.SetColor(Color(1, 0.5f, 0, 1));
    light.SetIntensity(2);
    // Intensity multiplies red, green and blue but not alpha, and the result is not held to 1: 1 *
    // 2 gives 2.
    EXPECT_EQ(light.glowColor(), Color(2, 1, 0, 1));
    light.SetIntensity(-1);
    EXPECT_EQ(light.glowColor(), Color(0, 0, 0, 1)) << "a negative intensity adds nothing";

    auto& flare = GameObject::Create("flare").AddComponent<LensFlare>();
    flare.size = 2;
    flare.SetBrightness(0.5f);
    EXPECT_FLOAT_EQ(flare.drawnSize(), 1);
    EXPECT_FLOAT_EQ(flare.drawnColor().r, 0.5f);
    flare.SetBrightness(10);
    // Brightness scales the size without a limit, 2 * 10 = 20, while the colour below stops at 1.
    EXPECT_FLOAT_EQ(flare.drawnSize(), 20);
    EXPECT_FLOAT_EQ(flare.drawnColor().r, 1);
}

// --- on the GPU

class FxDrawTest : public FxRenderTest {
  protected:
    // A system of one square particle at (x, 0), `size` units across, white, never moving.
    ParticleSystemRenderer& Square(const std::string& name, float x, float size,
                                   std::shared_ptr<Material> material) {
        ParticleSystem& system = MakeSystem(name);
        system.emission.enabled = false;
        // A point shape starts the particle exactly at the system's position, so tests can work
        // out which pixels it covers.
        system.shape.shapeType = ShapeType::Point;
        system.main.startSpeed = 0.0f;
        system.main.startSize = size;
        system.transform().SetLocalPosition({x, 0, 0});
        auto& renderer = system.gameObject().AddComponent<ParticleSystemRenderer>();
        renderer.sharedMaterial = material;
        // The 100 second lifetime from MakeSystem keeps this one particle alive through the few
        // frames a test draws.
        system.Emit(1);
        return renderer;
    }

    std::shared_ptr<Material> WhiteParticleMaterial(
        const char* shader = "Mobile/Particles/Alpha Blended") {
        auto texture = WhiteTexture();
        auto material = Material::WithShader(shader, "white");
        material->SetTexture("_MainTex", texture);
        material->SetColor("_TintColor", Color::white());
        // The fixture's list owns both assets until the test ends, so they outlive the local
        // pointers here and in the caller.
        keep.push_back(texture);
        keep.push_back(material);
        return material;
    }
};

TEST_F(FxDrawTest, AChangedTintRecoloursOnlyItsOwnRenderersParticles) {
    // The view is 4 units wide and 2 tall with the origin at pixel (20, 10), so the squares at -1
    // and 1 are centred on pixels 10 and 30. Each is 5 pixels wide, which leaves the middle black.
    StartScreen(40, 20, 2);  // 10 pixels a unit
    auto material = WhiteParticleMaterial();
    auto& left = Square("left", -1, 0.5f, material);
    Square("right", 1, 0.5f, material);
    left.material().SetColor("_TintColor", Color(1, 0, 0, 1));
    Picture image = Frame();
    Rgba l = PixelAt(image, 10, 10), r = PixelAt(image, 30, 10), gap = PixelAt(image, 20, 10);
    EXPECT_EQ(l.r, 255);
    EXPECT_EQ(l.g, 0);
    EXPECT_EQ(r.r, 255);
    EXPECT_EQ(r.g, 255) << "the other system keeps the white of the shared material";
    EXPECT_EQ(gap.r, 0);
    EXPECT_EQ(material->GetColor("_TintColor"), Color::white());
}

TEST_F(FxDrawTest, HigherSortingOrderDrawsOnTop) {
    StartScreen(20, 20, 2);
    auto red = WhiteParticleMaterial();
    red->SetColor("_TintColor", Color::red());
    auto blue = WhiteParticleMaterial();
    blue->SetColor("_TintColor", Color::blue());
    auto& top = Square("top", 0, 1, red);
    auto& under = Square("under", 0, 1, blue);
    // Both squares cover the centre pixel and are opaque, so only the one drawn last shows there.
    // The first one made gets the higher order, so the result can't come from drawing in order of
    // creation.
    top.SetSortingOrder(5);
    under.SetSortingOrder(1);
    Rgba centre = PixelAt(Frame(), 10, 10);
    EXPECT_EQ(centre.r, 255);
    EXPECT_EQ(centre.b, 0);
    // 0 is below the other's 1, so the squares swap. This also shows that a changed order takes
    // effect on the next frame.
    top.SetSortingOrder(0);
    centre = PixelAt(Frame(), 10, 10);
    EXPECT_EQ(centre.b, 255);
    EXPECT_EQ(centre.r, 0);
}

TEST_F(FxDrawTest, TheMinimumSizeHoldsATinyParticleAtItsFractionOfTheView) {
    StartScreen(40, 40, 4);  // 10 pixels a unit
    auto& renderer = Square("tiny", 0, 0.001f, WhiteParticleMaterial());
    Picture before = Frame();
    int lit = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) lit += PixelAt(before, x, y).g > 128 ? 1 : 0;
    EXPECT_EQ(lit, 0) << "a thousandth of a unit covers no pixel";
    // A quarter of the 4 unit view is 1 unit, or 10 pixels. Centred on pixel 20 the square runs
    // from 15 to 25 each way, on whole pixel edges, so exactly 10 * 10 = 100 pixels are lit.
    renderer.minParticleSize = 0.25f;  // a quarter of 40 pixels
    Picture image = Frame();
    int litPixels = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) litPixels += PixelAt(image, x, y).g > 128 ? 1 : 0;
    EXPECT_EQ(litPixels, 100);
}

TEST_F(FxDrawTest, LightsAndFlaresAddGlowThatFollowsTheirValues) {
    StartScreen(40, 40, 4);
    auto& light = GameObject::Create("light").AddComponent<Light>();
    light.range = 3;
    // The light is pure blue and the flare has no blue, so each can be read in its own channel
    // without the other disturbing it.
    light.color = Color(0, 0, 1, 1);
    light.intensity = 1;
    auto& flare = GameObject::Create("flare").AddComponent<LensFlare>();
    flare.transform().SetLocalPosition({-1.5f, 1.5f, 0});
    flare.size = 0.5f;
    flare.color = Color(1, 1, 0, 1);
    flare.brightness = 0;

    Picture image = Frame();
    Rgba centre = PixelAt(image, 20, 20);
    EXPECT_GT(centre.b, 240);
    EXPECT_EQ(centre.r, 0);
    EXPECT_EQ(PixelAt(image, 2, 2).b, 0) << "beyond the range nothing is lit";
    // Ten pixels from the centre is 1 unit from the light.
    int ring = PixelAt(image, 20 + 10, 20).b;
    EXPECT_GT(ring, 0);
    EXPECT_LT(ring, centre.b) << "the glow falls off toward its rim";
    EXPECT_EQ(PixelAt(image, 5, 5).r, 0) << "a flare of brightness 0 is not drawn";

    // The fields are written directly, without the setters, and the next frame has to pick them
    // up.
    light.intensity = 0.5f;
    flare.brightness = 2;  // a unit across, centred at pixel (5, 5)
    image = Frame();
    // Half the intensity gives half the blue; the slack of 3 allows for rounding to whole colour
    // steps.
    EXPECT_NEAR(PixelAt(image, 20, 20).b, centre.b / 2, 3);
    Rgba flareCentre = PixelAt(image, 5, 5);
    EXPECT_GT(flareCentre.r, 240);
    EXPECT_GT(flareCentre.g, 240);

    light.color = Color(1, 0, 0, 1);
    // The intensity is still 0.5, so full red comes out near 128 and the bound has to lie below
    // that.
    EXPECT_GT(PixelAt(Frame(), 20, 20).r, 100) << "the light's colour shows at once";
}

TEST_F(FxDrawTest, GoldenImageOfASmallSeededEffect) {
    // The picture depends on the seed, each setting below and the number of frames, so changing
    // one of them calls for a new golden image.
    StartScreen(64, 64, 4);
    auto& light = GameObject::Create("light").AddComponent<Light>();
    light.range = 3;
    light.color = Color(0.2f, 0.1f, 0.4f, 1);

    ParticleSystem& system = MakeSystem("sparkles", 42);
    system.main.startLifetime = MinMaxCurve::Between(1, 2);
    system.main.startSpeed = MinMaxCurve::Between(0.5f, 1.5f);
    system.main.startSize = MinMaxCurve::Between(0.2f, 0.5f);
    system.main.startColor =
        MinMaxGradient::Between(Color(1, 0.8f, 0.2f, 1), Color(0.3f, 0.8f, 1, 1));
    system.main.gravityModifier = 0.1f;
    system.shape.shapeType = ShapeType::Circle;
    system.shape.radius = 0.3f;
    system.emission.rateOverTime = 20.0f;
    system.colorOverLifetime.enabled = true;
    // The alpha keys are value, then time: particles stay opaque for the first 0.6 of their life
    // and then fade to nothing at its end.
    system.colorOverLifetime.color =
        MinMaxGradient::OfGradient(Gradient({{Color::white(), 0}}, {{1, 0}, {1, 0.6f}, {0, 1}}));
    system.sizeOverLifetime.enabled = true;
    // Size falls evenly from the full start size to 0.3 of it, so a particle of 0.5 ends at 0.15.
    system.sizeOverLifetime.size = MinMaxCurve::OfCurve(AnimationCurve::Linear(0, 1, 1, 0.3f));
    system.noise.enabled = true;
    system.noise.strength = 0.5f;
    auto& renderer = system.gameObject().AddComponent<ParticleSystemRenderer>();
    auto material = Material::WithShader("Mobile/Particles/Additive", "sparkle");
    material->SetTexture("_MainTex", GlowTexture());
    material->SetColor("_TintColor", Color::white());
    keep.push_back(material);
    renderer.sharedMaterial = material;

    // With the step inside Frame this makes 45 frames, or 1.5 seconds. At 20 particles a second
    // about 29 have been emitted by the check below, and those of the first half second may
    // already have died.
    Frames(44);
    // Stops before the comparison, so that an almost empty picture can neither pass as the effect
    // nor be written as the golden image in update mode.
    ASSERT_GT(system.particleCount(), 20u);
    ExpectFxGolden(Frame(), "sparkles");
}

}  // namespace
}  // namespace stage::testing
