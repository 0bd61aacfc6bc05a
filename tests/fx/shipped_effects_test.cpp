// The particle effects shipped in content/templates/particles: each loads from the app's
// content, and one second after it is made it has live particles that show on screen.
// Every picture drawn is also written to <build>/fx-effects/NAME.png, to look at.
#include <cstdlib>
#include <filesystem>

#include "engine/content/asset_database.h"
#include "engine/content/content_source.h"
#include "engine/content/template.h"
#include "engine/render/png_file.h"
#include "fx_render_fixture.h"

namespace stage::testing {
namespace {

const char* const kEffects[] = {"snow", "hearts", "bokeh", "sparkles", "confetti", "bubbles"};
const Color kBackground{0.13f, 0.16f, 0.22f, 1};

class ShippedEffectTest : public FxRenderTest, public ::testing::WithParamInterface<const char*> {
protected:
    ShippedEffectTest() : database(std::make_shared<DirectorySource>(std::string(PULSEREEL_SOURCE_DIR) + "/content")) {}

    // Makes the effect live in front of a portrait view 10 units tall, as the composition
    // shows it, and returns its root.
    GameObject& Show(const std::string& name, int width, int height) {
        StartScreen(width, height, 10);
        camera->backgroundColor = kBackground;
        effect = database.Load<Template>("templates/particles/" + name + ".json");
        return effect->Instantiate();
    }

    static void Keep(const PixelLevel& image, const std::string& name) {
        std::filesystem::path out = std::filesystem::path(PULSEREEL_BINARY_DIR) / "fx-effects" / (name + ".png");
        std::filesystem::create_directories(out.parent_path());
        WritePngRgba(image, out.string());
    }

    AssetDatabase database;
    std::shared_ptr<Template> effect;
};

// How many pixels are visibly not the background.
std::size_t PixelsDrawn(const PixelLevel& image) {
    const int background[3] = {static_cast<int>(kBackground.r * 255 + 0.5f), static_cast<int>(kBackground.g * 255 + 0.5f),
                               static_cast<int>(kBackground.b * 255 + 0.5f)};
    std::size_t drawn = 0;
    for (std::size_t i = 0; i + 3 < image.pixels.size(); i += 4) {
        int difference = 0;
        for (int c = 0; c < 3; ++c) difference += std::abs(image.pixels[i + c] - background[c]);
        if (difference > 24) ++drawn;
    }
    return drawn;
}

TEST_P(ShippedEffectTest, LoadsAndShowsLiveParticlesWithinASecond) {
    const std::string name = GetParam();
    GameObject* root = nullptr;
    try {
        root = &Show(name, 180, 320);
    } catch (const std::exception& e) {
        FAIL() << e.what();
    }
    std::vector<ParticleSystem*> systems = root->GetComponentsInChildren<ParticleSystem>(false);
    ASSERT_FALSE(systems.empty());
    for (int frame = 0; frame < 29; ++frame) engine.Step(kFrame);
    PixelLevel picture = Frame();
    Keep(picture, name);

    for (ParticleSystem* system : systems) {
        SCOPED_TRACE(system->gameObject().name());
        EXPECT_TRUE(system->isPlaying());
        EXPECT_GT(system->particleCount(), 0u);
        EXPECT_LE(system->particleCount(), static_cast<std::size_t>(system->main.maxParticles));
    }
    // At least one pixel in two hundred shows a particle: the effect is on screen, not
    // merely alive somewhere outside the view.
    EXPECT_GT(PixelsDrawn(picture), picture.pixels.size() / 4 / 200) << "picture in " << PULSEREEL_BINARY_DIR
                                                                       << "/fx-effects/" << name << ".png";
}

INSTANTIATE_TEST_SUITE_P(Effects, ShippedEffectTest, ::testing::ValuesIn(kEffects),
                         [](const auto& info) { return std::string(info.param); });

TEST_F(ShippedEffectTest, SeededSnowLooksAsItDid) {
    GameObject& root = Show("snow", 90, 160);
    // Set before the system starts (the first frame after it is made), so the run is repeatable.
    auto* snow = root.GetComponent<ParticleSystem>();
    ASSERT_NE(snow, nullptr);
    snow->useAutoRandomSeed = false;
    snow->randomSeed = 2026;
    for (int frame = 0; frame < 29; ++frame) engine.Step(kFrame);
    ExpectGolden(Frame(), "shipped_snow");
}

}  // namespace
}  // namespace stage::testing
