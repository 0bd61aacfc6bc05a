// The live particle object: it takes the slot when it starts (not when made), shows the
// record's text, tint and grayscale amount and the variant for the canvas shape, and its
// image operations keep the record and the images apart as the editor needs.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/stage.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/ui/tone_effect.h"
#include "src/export/export_controller.h"
#include "src/shared/logger_helper.h"
#include "src/slideshow/particle_effect_data.h"

namespace {

// Builds a small particle object in code and runs it against the export record and the captured
// log. The object takes its settings from the record when a frame starts it, so a test fills in
// the record, makes the object, steps the engine and only then reads variants, texts, tint and
// tone factor. The live object sits in one static slot, so a test that makes several objects
// destroys the earlier one before making the next.
class ParticleEffectDataTest : public ::testing::Test {
  protected:
    ParticleEffectDataTest()
        : engine(std::make_unique<stage::FixedClock>(1.0 / 30.0), stage::EngineOptions{1}) {
        record = &stage::GameObject::Create("Export").AddComponent<ExportController>();
        auto& logger = stage::GameObject::Create("Logger").AddComponent<LoggerHelper>();
        // The tests look for messages in the log, so logging is enabled in the settings object
        // that the logger shares.
        settings->isLogEnabled = true;
        logger.appManager = settings;
    }

    // A particle object as the templates build it: three variants, a text in each, a tinted
    // image with a tone effect and one without.
    ParticleEffectData& MakeParticleObject(const std::string& name) {
        auto& root = stage::GameObject::Create(name, stage::TransformKind::Rect);
        auto& data = root.AddComponent<ParticleEffectData>();
        // Goes over the addresses of the three variant fields so that each is filled in place. The
        // texts are appended in the same order: 0 portrait, 1 square, 2 landscape.
        for (auto* variant :
             {&data.PortraitParticle, &data.SquareParticle, &data.LandscapeParticle}) {
            auto& child = stage::GameObject::Create("variant", root, stage::TransformKind::Rect);
            *variant = child;
            data.ParticleText.emplace_back(
                stage::GameObject::Create("title", child, stage::TransformKind::Rect)
                    .AddComponent<stage::Text>());
        }
        auto& toned = stage::GameObject::Create("toned", root, stage::TransformKind::Rect);
        data.images.emplace_back(toned.AddComponent<stage::Image>());
        // Starts at 0, so a factor such as 0.6 seen later must have been set by the particle
        // object.
        toned.AddComponent<stage::ToneEffect>().SetEffectFactor(0);
        auto& plain = stage::GameObject::Create("plain", root, stage::TransformKind::Rect);
        data.images.emplace_back(plain.AddComponent<stage::Image>());
        return data;
    }

    // Reads image 0 because it is the one made with a ToneEffect; image 1 has none to read.
    static float FactorOf(ParticleEffectData& data) {
        return data.images[0]->gameObject().GetComponent<stage::ToneEffect>()->effectFactor();
    }

    // Declared before the engine, so it is constructed first and still exists while the engine is
    // torn down.
    stage::LogCapture log;
    stage::Engine engine;
    std::shared_ptr<APPMANAGER> settings = std::make_shared<APPMANAGER>();
    ExportController* record = nullptr;
};

TEST_F(ParticleEffectDataTest, StartsAsTheLiveObjectWithTheRecordsSettingsAndShape) {
    struct Case {
        CanvasMode mode;
        int shown;  // 0 portrait, 1 square, 2 landscape
    };
    for (Case c : {Case{CanvasMode::P, 0}, Case{CanvasMode::S, 1}, Case{CanvasMode::L, 2}}) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        record->currentCanvasMode = c.mode;
        record->inputedText = "Summer in Lisbon ☀️";
        record->imgAlpha = stage::Color(1, 0.5f, 0.25f, 0.8f);
        record->grayScaleLevel = 0.6f;

        // The record has to be complete by now, because the step below starts the object and
        // applies it.
        ParticleEffectData& data = MakeParticleObject("particle object");
        EXPECT_FALSE(ParticleEffectData::instance) << "made, not started: the slot is empty";
        engine.Step(1.0 / 30.0);
        EXPECT_EQ(ParticleEffectData::instance.Get(), &data);

        const stage::GameObject* variants[] = {
            data.PortraitParticle.Get(), data.SquareParticle.Get(), data.LandscapeParticle.Get()};
        // Exactly one variant may be on: for the square case the three flags must read off, on,
        // off.
        for (int v = 0; v < 3; ++v) EXPECT_EQ(variants[v]->activeSelf(), v == c.shown) << v;
        // The texts of the hidden variants are set as well, not just the one on show.
        for (auto& text : data.ParticleText) EXPECT_EQ(text->text(), "Summer in Lisbon ☀️");
        for (auto& image : data.images) EXPECT_EQ(image->color(), record->imgAlpha);
        EXPECT_FLOAT_EQ(FactorOf(data), 0.6f);
        EXPECT_TRUE(log.Contains("Not found UI effect component on Image ApplyGrayscaleValue()"))
            << "the image without a tone effect is logged and still tinted";
        // Removed at once, so that the next round finds the slot empty before its own object
        // starts.
        stage::Engine::DestroyImmediate(data.gameObject());
    }
}

TEST_F(ParticleEffectDataTest, AnEmptyTextLeavesTheTemplatesTextsAndNoTextListIsHarmless) {
    ParticleEffectData& data = MakeParticleObject("particle object");
    // Only this text gets a value of its own; the test leaves the record's text unset, so the
    // start must not overwrite it.
    data.ParticleText[0]->SetText("Template title");
    engine.Step(1.0 / 30.0);
    EXPECT_EQ(data.ParticleText[0]->text(), "Template title");

    data.ParticleText.clear();
    data.SetText("nowhere to go");  // a template without editable texts
    EXPECT_EQ(data.images.size(), 2u);
}

TEST_F(ParticleEffectDataTest, ResetClearsTheImagesButANewObjectShowsTheStoredLookAgain) {
    ParticleEffectData& first = MakeParticleObject("first");
    engine.Step(1.0 / 30.0);
    // Both change calls write the record and the images, which is why each value is checked in
    // both places.
    first.ChangeImageGrayScale(0.75f);
    first.ChangeImageAlpha(stage::Color(0.2f, 0.4f, 0.6f, 1));
    EXPECT_FLOAT_EQ(record->grayScaleLevel, 0.75f);
    EXPECT_EQ(record->imgAlpha, stage::Color(0.2f, 0.4f, 0.6f, 1));
    EXPECT_FLOAT_EQ(FactorOf(first), 0.75f);

    // The reset works on the images alone: factor 0 and white, with nothing written back to the
    // record.
    first.ResetImageSettings();
    EXPECT_FLOAT_EQ(FactorOf(first), 0);
    for (auto& image : first.images) EXPECT_EQ(image->color(), stage::Color::white());
    EXPECT_TRUE(log.Contains("Not found UI effect component on Image ResetImageSettings()"));
    EXPECT_FLOAT_EQ(record->grayScaleLevel, 0.75f) << "the record keeps the user's values";

    stage::Engine::Destroy(first.gameObject());
    ParticleEffectData& second = MakeParticleObject("second");
    // This step starts the second object, which must now hold the slot and take 0.75 and the tint
    // from the record.
    engine.Step(1.0 / 30.0);
    EXPECT_EQ(ParticleEffectData::instance.Get(), &second);
    EXPECT_FLOAT_EQ(FactorOf(second), 0.75f);
    EXPECT_EQ(second.images[1]->color(), stage::Color(0.2f, 0.4f, 0.6f, 1));
}

TEST_F(ParticleEffectDataTest, AShapeOutsideTheEnumLeavesTheVariantsAsTheTemplateHasThem) {
    // With 7 no shape matches, so no variant is switched off and the miss is logged.
    record->currentCanvasMode = static_cast<CanvasMode>(7);
    ParticleEffectData& data = MakeParticleObject("particle object");
    engine.Step(1.0 / 30.0);
    EXPECT_TRUE(data.PortraitParticle->activeSelf());
    EXPECT_TRUE(data.SquareParticle->activeSelf());
    EXPECT_TRUE(data.LandscapeParticle->activeSelf());
    EXPECT_TRUE(log.Contains("Not Found valid ParticleEffectData Canvas type.!"));
}

}  // namespace
