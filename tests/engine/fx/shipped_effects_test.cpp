// The particle effects shipped in content/templates/particle_systems: each loads from the app's
// content, and one second after it is made it has live particles that show across the whole
// canvas, in every canvas shape. Every picture drawn is also written to
// <build>/fx-effects/EFFECT-SHAPE.png, to look at.
#include <cstdlib>
#include <filesystem>
#include <tuple>

#include "engine/content/asset_database.h"
#include "engine/content/content_source.h"
#include "engine/content/template.h"
#include "engine/picture/png_codec.h"
#include "fx_render_fixture.h"

namespace stage::testing {
namespace {

const char* const kEffects[] = {"snow", "hearts", "bokeh", "sparkles", "confetti", "bubbles"};
const Color kBackground{0.13f, 0.16f, 0.22f, 1};

// The canvas shapes the composition is drawn in, each 10 units tall.
struct CanvasShape {
    const char* name;
    int width, height;
};
const CanvasShape kShapes[] = {
    {"portrait", 180, 320}, {"square", 240, 240}, {"landscape", 320, 180}};

class ShippedEffectFixture : public FxRenderTest {
  protected:
    ShippedEffectFixture()
        : database(
              std::make_shared<DirectorySource>(std::string(PULSEREEL_SOURCE_DIR) + "/content")) {}

    // Makes the effect live in front of a view 10 units tall, as the composition shows it,
    // and returns its root.
    GameObject& Show(const std::string& name, int width, int height) {
        StartScreen(width, height, 10);
        camera->backgroundColor = kBackground;
        effect = database.Load<Template>("templates/particle_systems/" + name + ".json");
        return effect->Instantiate();
    }

    static void Keep(const Picture& image, const std::string& name) {
        std::filesystem::path out =
            std::filesystem::path(PULSEREEL_BINARY_DIR) / "fx-effects" / (name + ".png");
        std::filesystem::create_directories(out.parent_path());
        WritePngFile(image, out.string());
    }

    AssetDatabase database;
    std::shared_ptr<Template> effect;
};

// How many pixels of the columns [fromX, toX) are visibly not the background.
std::size_t PixelsDrawn(const Picture& image, int fromX, int toX) {
    const int background[3] = {static_cast<int>(kBackground.r * 255 + 0.5f),
                               static_cast<int>(kBackground.g * 255 + 0.5f),
                               static_cast<int>(kBackground.b * 255 + 0.5f)};
    std::size_t drawn = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = fromX; x < toX; ++x) {
            const std::uint8_t* p =
                image.pixels.data() + (static_cast<std::size_t>(y) * image.width + x) * 4;
            int difference = 0;
            for (int c = 0; c < 3; ++c) difference += std::abs(p[c] - background[c]);
            if (difference > 24) ++drawn;
        }
    return drawn;
}

class ShippedEffectTest
    : public ShippedEffectFixture,
      public ::testing::WithParamInterface<std::tuple<const char*, CanvasShape>> {};

TEST_P(ShippedEffectTest, LoadsAndShowsLiveParticlesAcrossTheCanvasWithinASecond) {
    const std::string name = std::get<0>(GetParam());
    const CanvasShape shape = std::get<1>(GetParam());
    GameObject* root = nullptr;
    try {
        root = &Show(name, shape.width, shape.height);
    } catch (const std::exception& e) {
        FAIL() << e.what();
    }
    std::vector<ParticleSystem*> systems = root->GetComponentsInChildren<ParticleSystem>(false);
    ASSERT_FALSE(systems.empty());
    for (int frame = 0; frame < 29; ++frame) engine.Step(kFrame);
    Picture picture = Frame();
    const std::string picturePath = name + "-" + shape.name;
    Keep(picture, picturePath);

    for (ParticleSystem* system : systems) {
        SCOPED_TRACE(system->gameObject().name());
        EXPECT_TRUE(system->isPlaying());
        EXPECT_GT(system->particleCount(), 0u);
        EXPECT_LE(system->particleCount(), static_cast<std::size_t>(system->main.maxParticles));
    }
    // Particles show in the left and the right quarter of the picture, at least one pixel in
    // four hundred of each: the effect covers the whole width of every shape, not merely lives
    // somewhere outside the view.
    const int quarter = picture.width / 4;
    const std::size_t least = static_cast<std::size_t>(quarter * picture.height / 400);
    EXPECT_GT(PixelsDrawn(picture, 0, quarter), least)
        << "left; see " << PULSEREEL_BINARY_DIR << "/fx-effects/" << picturePath << ".png";
    EXPECT_GT(PixelsDrawn(picture, picture.width - quarter, picture.width), least)
        << "right; see " << PULSEREEL_BINARY_DIR << "/fx-effects/" << picturePath << ".png";
}

INSTANTIATE_TEST_SUITE_P(Effects, ShippedEffectTest,
                         ::testing::Combine(::testing::ValuesIn(kEffects),
                                            ::testing::ValuesIn(kShapes)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param)) + "_" +
                                    std::get<1>(info.param).name;
                         });

TEST_F(ShippedEffectFixture, SeededSnowLooksAsItDid) {
    GameObject& root = Show("snow", 90, 160);
    // Set before the system starts (the first frame after it is made), so the run is repeatable.
    auto* snow = root.GetComponent<ParticleSystem>();
    ASSERT_NE(snow, nullptr);
    snow->useAutoRandomSeed = false;
    snow->randomSeed = 2026;
    for (int frame = 0; frame < 29; ++frame) engine.Step(kFrame);
    ExpectFxGolden(Frame(), "shipped_snow");
}

}  // namespace
}  // namespace stage::testing
