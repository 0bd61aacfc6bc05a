// Beat effects that drive another component on their object: every one reaches its beat
// value on the driven property, and drives nothing when that component is missing. Then the
// ones with moves of their own shape: particle size by axis, noise by axis, the spawned size.
#include <functional>
#include <memory>

#include "beat_fixture.h"
#include "engine/fx/lens_flare.h"
#include "engine/fx/light.h"
#include "engine/fx/particle_system.h"
#include "engine/fx/particle_system_renderer.h"
#include "engine/ui/image.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/tone_effect.h"
#include "src/beat/grayscale_effect_applier.h"
#include "src/beat/synchronize_flare.h"
#include "src/beat/synchronize_grayscale_tone_mode.h"
#include "src/beat/synchronize_image_fill.h"
#include "src/beat/synchronize_light.h"
#include "src/beat/synchronize_particle.h"
#include "src/beat/synchronize_particle_noice.h"
#include "src/beat/synchronize_particle_size.h"
#include "src/beat/synchronize_particle_spwamed_size.h"
#include "src/beat/synchronize_ui_effect_tone_mode.h"

namespace {

// Puts a beat effect beside the component it drives, makes a beat by raising the loudness, and
// reads the driven property frame by frame. A table tells for each simple effect how to add its
// target, add the effect and read the value; two parameterised tests run over it, one with the
// target and one without. Effects that move several axes, copy a size or write into a shared
// material have tests of their own. The number of frames run before each check is part of what is
// tested.
class TargetEffectTest : public BeatTest {
  protected:
    // The 0 gives the effect a previous loudness under its threshold, so the 20 is a rising
    // crossing; the beat falls on the second frame, whose state the caller sees.
    void BeatNow() {
        Frame(0);
        Frame(20);
    }
};

// How one effect is put on an object, and how its driven value reads.
struct DrivenCase {
    const char* name;
    bool rectObject;
    // Leaves the property at 0.1, the same as the min the tests pass, so that the value read on
    // the beat's frame is known. The test without a target skips this call.
    std::function<void(stage::GameObject&)> addTarget;
    std::function<SoundSyncer&(stage::GameObject&, float max, float min)> addEffect;
    // Uses the target without a null check, so call it only after addTarget.
    std::function<float(stage::GameObject&)> read;
};

// Works on the concrete Effect to reach its max and min; the table's std::function then hands the
// result on as a SoundSyncer&, so Effect must derive from it.
template <class Effect>
Effect& AddEffect(stage::GameObject& object, float max, float min) {
    auto& effect = object.AddComponent<Effect>();
    effect.max = max;
    effect.min = min;
    return effect;
}

const DrivenCase kDrivenCases[] = {
    {"ImageFill", true,
     [](auto& o) { o.template AddComponent<stage::Image>().SetFillAmount(0.1f); },
     AddEffect<SynchronizeImageFill>,
     [](auto& o) { return o.template GetComponent<stage::Image>()->fillAmount(); }},
    {"Light", false, [](auto& o) { o.template AddComponent<stage::Light>().SetIntensity(0.1f); },
     AddEffect<SynchronizeLight>,
     [](auto& o) { return o.template GetComponent<stage::Light>()->GetIntensity(); }},
    {"Flare", false,
     [](auto& o) { o.template AddComponent<stage::LensFlare>().SetBrightness(0.1f); },
     AddEffect<SynchronizeFlare>,
     [](auto& o) { return o.template GetComponent<stage::LensFlare>()->GetBrightness(); }},
    {"ParticleSpeed", false,
     [](auto& o) { o.template AddComponent<stage::ParticleSystem>().main.simulationSpeed = 0.1f; },
     AddEffect<SynchronizeParticle>,
     [](auto& o) {
         return o.template GetComponent<stage::ParticleSystem>()->main.simulationSpeed;
     }},
    {"ToneEffect", true,
     [](auto& o) {
         o.template AddComponent<stage::Image>();
         o.template AddComponent<stage::ToneEffect>().SetEffectFactor(0.1f);
     },
     AddEffect<SynchronizeUiEffectToneMode>,
     [](auto& o) { return o.template GetComponent<stage::ToneEffect>()->effectFactor(); }},
    {"Grayscale", true,
     [](auto& o) {
         o.template AddComponent<stage::RawImage>();
         // The value read back is this field, not the amount in the picture's material.
         o.template AddComponent<GrayscaleEffectApplier>().effect = 0.1f;
     },
     AddEffect<SynchronizeGrayscaleToneMode>,
     [](auto& o) { return o.template GetComponent<GrayscaleEffectApplier>()->effect; }},
};

class DrivenProperty : public TargetEffectTest, public ::testing::WithParamInterface<DrivenCase> {
  protected:
    stage::GameObject& MakeObject(const char* name) {
        return GetParam().rectObject ? stage::GameObject::Create(name, stage::TransformKind::Rect)
                                     : stage::GameObject::Create(name);
    }
};

TEST_P(DrivenProperty, ABeatMovesItToMaxInTimeToBeatAndItEasesBackToMin) {
    auto& object = MakeObject("target");
    GetParam().addTarget(object);
    GetParam().addEffect(object, 1.0f, 0.1f);
    BeatNow();
    EXPECT_FLOAT_EQ(GetParam().read(object), 0.1f) << "the beat's own frame writes the start value";
    Frame(20);
    // One frame covers two thirds of the move, 0.1 + 0.9 * 2/3 = 0.7; a second step of that size
    // would overshoot to 1.3 and has to be held at exactly max.
    EXPECT_NEAR(GetParam().read(object), 0.7f, 1e-5);
    Frame(20);
    EXPECT_EQ(GetParam().read(object), 1.0f);
    Frame(20);  // the move ends
    Frame(20);
    // First easing step: 1 - 0.9 * 7/60 = 0.895. The frame before it only closed the move and left
    // the value at max.
    EXPECT_NEAR(GetParam().read(object), 1.0f + (0.1f - 1.0f) * (7.0f / 60.0f), 1e-5)
        << "12% of the way back";
}

TEST_P(DrivenProperty, WithoutItsTargetTheEffectDrivesNothingAndTheFrameGoesOn) {
    auto& object = MakeObject("bare");
    auto& effect = GetParam().addEffect(object, 1.0f, 0.1f);
    BeatNow();
    // The loudness goes 0, 20, 0, 20, 0 and so crosses the threshold on each frame, asking the
    // effect to beat over and over with nothing to drive.
    for (int i = 0; i < 5; ++i) Frame(i % 2 ? 20 : 0);
    EXPECT_TRUE(effect.enabled());
    EXPECT_TRUE(log.entries().empty()) << log.Text();
}

INSTANTIATE_TEST_SUITE_P(Effects, DrivenProperty, ::testing::ValuesIn(kDrivenCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TargetEffectTest, ParticleSizeWithAllAxesMovesXThenYThenZOnOneClock) {
    auto& object = stage::GameObject::Create("sparkles");
    auto& system = object.AddComponent<stage::ParticleSystem>();
    system.sizeOverLifetime.xMultiplier = 1;
    system.sizeOverLifetime.yMultiplier = 1;
    system.sizeOverLifetime.zMultiplier = 1;
    auto& effect = object.AddComponent<SynchronizeParticleSize>();
    effect.axis = Axis::XYZ;
    effect.max = 2;
    effect.min = 1;
    auto sizes = [&] {
        auto& m = system.sizeOverLifetime;
        return stage::Vector3{m.xMultiplier, m.yMultiplier, m.zMultiplier};
    };
    BeatNow();  // x: start
    Frame(20);  // x: two thirds
    Frame(20);  // x: at max (timeToBeat reached)
    EXPECT_EQ(sizes().x, 2);
    EXPECT_EQ(sizes().y, 1);
    // y does not get a clock of its own: the shared one is already past the beat time when its
    // turn comes, so y goes from 1 to 2 in one frame, where x needed two.
    Frame(20);  // x ends; y reaches max in one step
    EXPECT_EQ(sizes().y, 2);
    EXPECT_EQ(sizes().z, 1);
    Frame(20);  // z reaches max
    EXPECT_EQ(sizes().z, 2);
    Frame(20);  // the move ends
    EXPECT_FALSE(effect.isBeat());
    // The step back is (1 - 2) * 0.005 / 60, about -0.00008, so x reads about 1.99992.
    Frame(20);
    // Rest easing at timeStep per second keeps the multipliers close to the beat value.
    EXPECT_NEAR(sizes().x, 2 - 0.005f / 60.0f, 1e-6);
}

TEST_F(TargetEffectTest, ParticleSizeOnOneAxisLeavesTheOthers) {
    auto& object = stage::GameObject::Create("sparkles");
    auto& system = object.AddComponent<stage::ParticleSystem>();
    auto& effect = object.AddComponent<SynchronizeParticleSize>();
    effect.axis = Axis::y;
    effect.max = 3;
    BeatNow();
    // Just enough frames to reach max; the exact comparison of y leaves no room for easing back.
    for (int i = 0; i < 3; ++i) Frame(20);
    EXPECT_EQ(system.sizeOverLifetime.yMultiplier, 3);
    EXPECT_EQ(system.sizeOverLifetime.xMultiplier, 1);
    EXPECT_EQ(system.sizeOverLifetime.zMultiplier, 1);
}

TEST_F(TargetEffectTest, NoiseDrivesTheOneStrengthOrThePerAxisStrengthsAsTheModuleIsSet) {
    for (bool separate : {false, true}) {
        SCOPED_TRACE(separate ? "separate axes" : "one strength");
        auto& object = stage::GameObject::Create("snow");
        auto& system = object.AddComponent<stage::ParticleSystem>();
        system.noise.separateAxes = separate;
        system.noise.strength = 0.5f;
        system.noise.strengthX = 0.5f;
        system.noise.strengthY = 0.5f;
        system.noise.strengthZ = 0.5f;
        auto& effect = object.AddComponent<SynchronizeParticleNoice>();
        effect.max = 4;
        effect.min = 0.5f;
        // These are the targets when the axes are separate; max and min are those of the single
        // strength. y is 0 both at the beat and at rest, so it must fall from its 0.5 while x and
        // z rise.
        effect._beatNoice = {2, 0, 3};
        effect._restNoice = {0.5f, 0, 0.5f};
        BeatNow();
        Frame(20);
        Frame(20);
        if (separate) {
            EXPECT_TRUE(stage::NearlyEqual(system.noise.strengthPerAxis(), {2, 0, 3}));
            EXPECT_EQ(system.noise.strengthValue(), 0.5f);
        } else {
            EXPECT_EQ(system.noise.strengthValue(), 4);
            EXPECT_TRUE(stage::NearlyEqual(system.noise.strengthPerAxis(), {0.5f, 0.5f, 0.5f}));
        }
        // Holding 20 crosses nothing, so no new beat starts and the value can ease back. z is the
        // axis read, having risen furthest, from 0.5 to 3.
        for (int i = 0; i < 120; ++i) Frame(20);
        EXPECT_NEAR(separate ? system.noise.strengthPerAxis().z : system.noise.strengthValue(),
                    0.5f, 1e-3);
        // Removed at once, so the first pass's effect does not run along in the second.
        stage::Engine::DestroyImmediate(object);
    }
}

TEST_F(TargetEffectTest, SpawnedSizeIsCopiedIntoTheRenderersMinimumEveryFrame) {
    auto& object = stage::GameObject::Create("bokeh");
    object.AddComponent<stage::ParticleSystem>();
    auto& renderer = object.AddComponent<stage::ParticleSystemRenderer>();
    // Any value but 0 would do: the 0 read after one frame then proves that the copy took place.
    renderer.minParticleSize = 0.3f;
    // Copying comes first in a frame, so the renderer stays one frame behind currentSize: 0.2 is
    // reached on the fourth frame and copied on the fifth.
    auto& effect = object.AddComponent<SynchronizeParticleSpwamedSize>();
    effect.max = 0.2f;
    effect.min = 0.05f;
    Frame(0);
    EXPECT_EQ(renderer.minParticleSize, 0)
        << "current starts at 0 and is copied before anything else";
    Frame(20);  // beat: current moves from where the rest easing left it toward 0.2
    Frame(20);
    Frame(20);  // current reaches 0.2
    Frame(20);  // ... and the renderer takes it
    EXPECT_EQ(effect.currentSize(), 0.2f);
    EXPECT_EQ(renderer.minParticleSize, 0.2f) << "copied at the start of the next frame";
}

TEST_F(TargetEffectTest, GrayscaleAppliersShareTheBuiltInMaterialAndWriteTheirAmountIntoIt) {
    auto& first = stage::GameObject::Create("photo 1", stage::TransformKind::Rect);
    auto& firstImage = first.AddComponent<stage::RawImage>();
    first.AddComponent<GrayscaleEffectApplier>().effect = 0.25f;
    auto& second = stage::GameObject::Create("photo 2", stage::TransformKind::Rect);
    auto& secondImage = second.AddComponent<stage::RawImage>();
    // Both amounts go into one material, so this 0.75 replaces the 0.25 of the first applier; two
    // photos cannot keep different amounts in it.
    second.AddComponent<GrayscaleEffectApplier>().effect = 0.75f;
    Frame(0);
    ASSERT_TRUE(firstImage.hasOwnMaterial());
    EXPECT_EQ(firstImage.material()->name(), "GrayscaleEffect");
    EXPECT_EQ(firstImage.material(), secondImage.material()) << "one shared material";
    EXPECT_EQ(firstImage.material()->GetFloat("_EffectAmount"), 0.75f)
        << "the amount written last in the frame";
}

}  // namespace
