// The colour effect's target order in list mode and its single-target choice; the gradient
// effect's spin, its wrap and its side-by-side moves.
#include "beat_fixture.h"
#include "engine/fx/light.h"
#include "engine/fx/particle_system.h"
#include "engine/fx/particle_system_renderer.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_gradient.h"
#include "src/beat/synchronize_color.h"
#include "src/beat/synchronize_ui_gradient.h"

namespace {

// Steps an engine frame by frame and checks what one loudness beat does to colours, material tints
// and gradients. The colour tests give an effect its targets, push the published value over the
// threshold and count frames until the beat colour shows, in list mode and for a single target.
// The gradient tests reuse that beat helper and check the spin, its wrap and the offsets. An
// effect's settings go in before the first frame, which starts the effect below the threshold.
const stage::Color kRed{1, 0, 0, 1};
// Serves as both start colour and `defaultColor`, so rest easing before the beat has nothing to
// change.
const stage::Color kGrey{0.5f, 0.5f, 0.5f, 1};

// Compares all four channels with a tolerance, as ramped colours carry float rounding.
bool Same(stage::Color a, stage::Color b) {
    return std::abs(a.r - b.r) < 1e-4f && std::abs(a.g - b.g) < 1e-4f &&
           std::abs(a.b - b.b) < 1e-4f && std::abs(a.a - b.a) < 1e-4f;
}

class ColourTest : public BeatTest {
  protected:
    // The low frame lets the effects start and puts the value under the threshold, so the second
    // is a rising crossing. A ramp's first step writes its start value, so a ramped colour still
    // looks unchanged when this returns.
    void BeatNow() {
        Frame(0);
        Frame(20);
    }
};

TEST_F(ColourTest, ListModeSetsImagesAndTextsAtOnceRampsMaterialsInTurnAndLightsLast) {
    auto& root = stage::GameObject::Create("particle object", stage::TransformKind::Rect);
    auto& effect = root.AddComponent<SynchronizeColor>();
    effect.shouldChangeParticleMatColor = true;
    // With a single entry the random pick can only be red, which makes the expected colour fixed.
    effect.colors = {kRed};
    effect.defaultColor = kGrey;
    for (int i = 0; i < 2; ++i) {
        auto& image = stage::GameObject::Create("image", root, stage::TransformKind::Rect)
                          .AddComponent<stage::Image>();
        image.SetColor(kGrey);
        effect._ImageList.emplace_back(&image);
    }
    auto& text = stage::GameObject::Create("text", root, stage::TransformKind::Rect)
                     .AddComponent<stage::Text>();
    text.SetColor(kGrey);
    effect._TextList.emplace_back(&text);
    std::vector<stage::ParticleSystemRenderer*> renderers;
    for (int i = 0; i < 3; ++i) {
        auto& layer = stage::GameObject::Create("layer", root);
        effect._ParticleSystem.emplace_back(&layer.AddComponent<stage::ParticleSystem>());
        renderers.push_back(&layer.AddComponent<stage::ParticleSystemRenderer>());
        renderers.back()->material().SetColor("_TintColor", kGrey);
    }
    auto& light = stage::GameObject::Create("light", root).AddComponent<stage::Light>();
    light.SetColor(kGrey);
    effect._Lights.emplace_back(&light);

    auto tint = [&](int i) { return renderers[i]->material().GetColor("_TintColor"); };
    BeatNow();
    EXPECT_TRUE(Same(effect._ImageList[1]->color(), kRed));
    EXPECT_TRUE(Same(text.color(), kRed));
    // Each material takes timeToBeat (three steps at 60 fps) and the step that finds it done
    // starts the next one.
    std::vector<int> doneAt(3, -1);
    // Here and in `doneAt`, -1 means not seen yet, so the first matching frame is kept. Frames
    // count from the one after the beat's own.
    int lightAt = -1;
    for (int frame = 1; frame <= 12; ++frame) {
        Frame(20);
        for (int i = 0; i < 3; ++i)
            if (doneAt[i] < 0 && Same(tint(i), kRed)) doneAt[i] = frame;
        if (lightAt < 0 && Same(light.GetColor(), kRed)) lightAt = frame;
    }
    // The beat's own frame is the first ramp's first step, so frame 2 is its third and reaches
    // red. Frame 3 finds it done and takes the second ramp's first step, which gives 5, and
    // likewise 8 for the third.
    EXPECT_EQ(doneAt[0], 2);
    EXPECT_EQ(doneAt[1], 5);
    EXPECT_EQ(doneAt[2], 8);
    EXPECT_EQ(lightAt, 9) << "the light changes in the step that finds the last ramp done";
    EXPECT_FALSE(effect.isBeat());
}

// Image and light sit on the same object and both start grey, so a light still grey after the beat
// shows that the effect drives one target and not both.
TEST_F(ColourTest, ASingleTargetIsTheFirstKindFoundAndOnlyItPulses) {
    auto& object = stage::GameObject::Create("tinted", stage::TransformKind::Rect);
    auto& image = object.AddComponent<stage::Image>();
    image.SetColor(kGrey);
    auto& light = object.AddComponent<stage::Light>();
    light.SetColor(kGrey);
    auto& effect = object.AddComponent<SynchronizeColor>();
    effect.colors = {kRed};
    effect.defaultColor = kGrey;
    BeatNow();
    // Two frames after the beat the ramp is at its target. Many more would let rest easing pull
    // the image back to grey.
    Frame(20);
    Frame(20);
    EXPECT_TRUE(Same(image.color(), kRed));
    EXPECT_TRUE(Same(light.GetColor(), kGrey));
}

TEST_F(ColourTest, EachBeatPicksOneOfTheColoursUniformlyAndAnEmptyListGivesWhite) {
    auto& object = stage::GameObject::Create("tinted", stage::TransformKind::Rect);
    auto& image = object.AddComponent<stage::Image>();
    auto& effect = object.AddComponent<SynchronizeColor>();
    effect.colors = {kRed, {0, 1, 0, 1}, {0, 0, 1, 1}};
    std::vector<int> picks(3, 0);
    Frame(0);
    for (int beat = 0; beat < 300; ++beat) {
        // Even passes publish 20 and odd ones 0, so the value crosses the threshold on every pass.
        Frame(beat % 2 ? 0 : 20);
        // `at` throws if the pick is not an index into the three colours.
        picks.at(effect.lastPick())++;
    }
    // The 300 samples average 100 per colour with a standard deviation near 8, so a uniform pick
    // falls to 60 or below only about five deviations out.
    for (int count : picks) EXPECT_GT(count, 60) << "uniform over three colours";

    effect.colors.clear();
    image.SetColor(kGrey);
    // The loop's last pass, 299, already published 0, so the rising crossing comes with the 20
    // that follows.
    Frame(0);
    Frame(20);
    for (int i = 0; i < 3; ++i) Frame(20);
    EXPECT_TRUE(Same(image.color(), stage::Color::white()));
}

TEST_F(ColourTest, AtTimeScaleZeroChangesAtOnceCompleteWhileRampsHold) {
    auto& root = stage::GameObject::Create("particle object", stage::TransformKind::Rect);
    auto& effect = root.AddComponent<SynchronizeColor>();
    effect.shouldChangeParticleMatColor = true;
    effect.colors = {kRed};
    effect.defaultColor = kGrey;
    auto& image = stage::GameObject::Create("image", root, stage::TransformKind::Rect)
                      .AddComponent<stage::Image>();
    image.SetColor(kGrey);
    effect._ImageList.emplace_back(&image);
    auto& layer = stage::GameObject::Create("layer", root);
    effect._ParticleSystem.emplace_back(&layer.AddComponent<stage::ParticleSystem>());
    auto& renderer = layer.AddComponent<stage::ParticleSystemRenderer>();
    renderer.material().SetColor("_TintColor", kGrey);
    Frame(0);
    // Stopped after the start frame and before the crossing, so the whole beat runs with no scaled
    // time passing. The image needs no elapsed time, while the ramp's progress stays at zero.
    stage::Time::SetTimeScale(0);
    Frame(20);
    // At normal speed this ramp would be finished by the second of these frames.
    for (int i = 0; i < 10; ++i) Frame(20);
    EXPECT_TRUE(Same(image.color(), kRed));
    EXPECT_TRUE(Same(renderer.material().GetColor("_TintColor"), kGrey))
        << "the ramp holds its start";
}

TEST_F(ColourTest, ReplacingARenderersSharedMaterialLeavesTheColourDrivingItsTint) {
    auto first = stage::Material::WithShader("Mobile/Particles/Additive", "first");
    auto second = stage::Material::WithShader("Mobile/Particles/Alpha Blended", "second");
    // White differs from both the grey start and the red beat colour, so a tint taken over from
    // the new shared material would show up in the checks.
    second->SetColor("_TintColor", stage::Color::white());
    // One single-target effect on a particle system, one list-mode effect over another.
    auto& single = stage::GameObject::Create("single");
    single.AddComponent<stage::ParticleSystem>();
    auto& singleRenderer = single.AddComponent<stage::ParticleSystemRenderer>();
    auto& singleEffect = single.AddComponent<SynchronizeColor>();
    auto& root = stage::GameObject::Create("particle object", stage::TransformKind::Rect);
    auto& listEffect = root.AddComponent<SynchronizeColor>();
    listEffect.shouldChangeParticleMatColor = true;
    auto& layer = stage::GameObject::Create("layer", root);
    listEffect._ParticleSystem.emplace_back(&layer.AddComponent<stage::ParticleSystem>());
    auto& listRenderer = layer.AddComponent<stage::ParticleSystemRenderer>();
    std::vector<stage::ParticleSystemRenderer*> renderers{&singleRenderer, &listRenderer};
    for (auto* effect : {&singleEffect, &listEffect}) {
        effect->colors = {kRed};
        effect->defaultColor = kGrey;
    }
    for (auto* renderer : renderers) {
        renderer->sharedMaterial = first;
        // `material()` gives the renderer's own copy, so this grey is not written to `first`,
        // which both renderers share.
        renderer->material().SetColor("_TintColor", kGrey);
    }
    Frame(0);  // the effects start and take the own materials

    // Swapped after the effects have taken their materials, so an effect left holding a stale one
    // would colour something the renderer no longer shows.
    for (auto* renderer : renderers) renderer->sharedMaterial = second;
    for (auto* renderer : renderers)
        EXPECT_TRUE(Same(renderer->material().GetColor("_TintColor"), kGrey))
            << "the tint survives the new shared material";
    // A ramp reaches the beat colour within a few frames, then the rest easing takes over.
    std::vector<bool> reached(renderers.size(), false);
    // The first pass is the crossing and the third reaches red. `reached` latches, because easing
    // may have moved the tint on by the last pass.
    for (int frame = 0; frame < 6; ++frame) {
        Frame(20);
        for (std::size_t i = 0; i < renderers.size(); ++i)
            reached[i] = reached[i] || Same(renderers[i]->material().GetColor("_TintColor"), kRed);
    }
    for (std::size_t i = 0; i < renderers.size(); ++i) {
        // Confirms the swap reached the renderer's own material, without which the tint checks
        // would prove little.
        EXPECT_EQ(renderers[i]->material().shader()->name(), "Mobile/Particles/Alpha Blended");
        EXPECT_TRUE(reached[i]) << "the beat still reaches renderer " << i << "'s own material";
    }
}

class GradientTest : public ColourTest {
  protected:
    // The object keeps ownership of the gradient; callers use the returned reference to add the
    // effect to the same object.
    stage::UIGradient& MakeGradient(stage::GradientDirection direction) {
        auto& object = stage::GameObject::Create("gradient", stage::TransformKind::Rect);
        object.AddComponent<stage::Image>();
        auto& gradient = object.AddComponent<stage::UIGradient>();
        gradient.SetDirection(direction);
        return gradient;
    }
};

TEST_F(GradientTest, ASpinningAngledGradientWrapsFrom180ToMinus180) {
    auto& gradient = MakeGradient(stage::GradientDirection::Angle);
    gradient.SetRotation(178);
    auto& effect = gradient.gameObject().AddComponent<SynchronizeUIGradient>();
    effect.IsSynchronizeRotation = true;
    effect.rotatinType = RotationType::BySpeed;
    // Equal limits hold the speed at 90 both on a beat and at rest, so one frame turns the
    // gradient by 90 / 60 = 1.5 degrees.
    effect.gradiantRotateMin = 90;
    effect.gradiantRotateMax = 90;
    // Bring the spin speed to 90 by a beat, then let the angle run.
    BeatNow();
    for (int i = 0; i < 4; ++i) Frame(20);
    ASSERT_FLOAT_EQ(effect.spinSpeed(), 90);
    // The wrap is tested before the advance: 179 goes to 180.5, which stays visible for one frame,
    // and the next frame jumps to -180 and adds 1.5, giving -178.5.
    gradient.SetRotation(179.0f);
    Frame(20);
    EXPECT_NEAR(gradient.rotation(), 180.5f, 1e-3);
    Frame(20);
    EXPECT_NEAR(gradient.rotation(), -180.0f + 1.5f, 1e-3)
        << "past 180 it jumps to -180, then advances";
}

TEST_F(GradientTest, AHorizontalGradientNeverAccumulatesItsSpin) {
    auto& gradient = MakeGradient(stage::GradientDirection::Horizontal);
    auto& effect = gradient.gameObject().AddComponent<SynchronizeUIGradient>();
    effect.IsSynchronizeRotation = true;
    effect.gradiantRotateMin = 90;
    effect.gradiantRotateMax = 90;
    BeatNow();
    for (int i = 0; i < 4; ++i) Frame(20);
    for (int i = 0; i < 3; ++i) {
        Frame(20);
        // The angle is rebuilt from -90 in each frame, so it reads -88.5 all three times. An
        // accumulating spin would go on to -87 and -85.5.
        EXPECT_NEAR(gradient.storedAngle(), -90 + 1.5f, 1e-3);
    }
}

TEST_F(GradientTest, OneBeatStartsAllThreeMovesAndTheShortestLetsRestEasingResume) {
    auto& gradient = MakeGradient(stage::GradientDirection::Angle);
    auto& effect = gradient.gameObject().AddComponent<SynchronizeUIGradient>();
    effect.IsSynchronizeOffset = true;
    effect.IsSynchronizeVerticleHorizontalOffset = true;
    effect.IsSynchronizeRotation = true;
    effect.rotatinType = RotationType::Inherent;
    effect.maxGradiant = 0.5f;
    effect.maxVhOffset = {0.3f, -0.3f};
    effect.gradiantRotateMax = 45;
    BeatNow();
    Frame(20);
    Frame(20);
    EXPECT_FLOAT_EQ(gradient.offset(), 0.5f);
    EXPECT_NEAR(gradient.offset2().x, 0.3f, 1e-6);
    EXPECT_FLOAT_EQ(gradient.rotation(), 45);
    Frame(20);  // the moves end
    Frame(20);  // rest easing on all three
    // Rest easing waits for this flag to clear, so the values below are one easing step away from
    // the peaks.
    EXPECT_FALSE(effect.isBeat());
    // One step covers 7 × 1/60, about 11.7 %, of the way back to zero: 0.5 becomes about 0.4417,
    // 45 becomes 39.75 and -0.3 becomes -0.265.
    EXPECT_NEAR(gradient.offset(), 0.5f * (1 - 7.0f / 60.0f), 1e-5);
    EXPECT_NEAR(gradient.rotation(), 45 * (1 - 7.0f / 60.0f), 1e-3);
    EXPECT_NEAR(gradient.offset2().y, -0.3f * (1 - 7.0f / 60.0f), 1e-5);
}

}  // namespace
