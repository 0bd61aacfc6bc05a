// Gradients, two-way picks and the coherent noise field.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/fx/coherent_noise.h"
#include "engine/fx/gradient.h"
#include "engine/fx/min_max_curve.h"

namespace stage::testing {
namespace {

// Evaluates gradients, two-way picks and the noise field directly, without a particle system. In
// the picks, the first argument is the time and the second is the particle's own number, which
// chooses between the two bounds.
TEST(FxGradientTest, BlendAndFixedModesAndSeparateAlphaKeys) {
    Gradient g({{Color(1, 0, 0), 0}, {Color(0, 0, 1), 1}}, {{1, 0}, {0, 0.5f}});
    Color mid = g.Evaluate(0.5f);
    EXPECT_NEAR(mid.r, 0.5f, 1e-5f);
    EXPECT_NEAR(mid.b, 0.5f, 1e-5f);
    EXPECT_NEAR(mid.a, 0, 1e-5f);
    // Alpha has its own keys, falling from 1 at time 0 to 0 at 0.5, so a quarter of the way in it
    // is half gone.
    EXPECT_NEAR(g.Evaluate(0.25f).a, 0.5f, 1e-5f);
    g.mode = GradientMode::Fixed;
    EXPECT_EQ(g.Evaluate(0.5f).b, 1.0f) << "a fixed gradient takes the next key's colour";
    // A gradient without keys gives white.
    EXPECT_EQ(Gradient().Evaluate(0.3f), Color::white());
}

TEST(FxMinMaxTest, PicksBetweenTwoValuesByTheParticlesNumber) {
    MinMaxCurve between = MinMaxCurve::Between(2, 4);
    EXPECT_FLOAT_EQ(between.Evaluate(0, 0), 2);
    EXPECT_FLOAT_EQ(between.Evaluate(0, 0.5f), 3);
    EXPECT_FLOAT_EQ(between.MaxValue(), 4);
    MinMaxCurve curves = MinMaxCurve::BetweenCurves(AnimationCurve::Linear(0, 0, 1, 0),
                                                    AnimationCurve::Linear(0, 0, 1, 2), 3);
    // At time 1 the curves stand at 0 and 2; halfway between is 1, and the multiplier makes it 3.
    EXPECT_FLOAT_EQ(curves.Evaluate(1, 0.5f), 3);

    MinMaxGradient two = MinMaxGradient::Between(Color::red(), Color::blue());
    EXPECT_EQ(two.Evaluate(0, 0.2f), Color::red());
    EXPECT_EQ(two.Evaluate(0, 0.7f), Color::blue()) << "one colour or the other, never a blend";
}

TEST(FxCoherentNoiseTest, IsRepeatableBoundedAndSmooth) {
    float maxStep = 0, maxAbs = 0, sum = 0;
    // The samples cover 20 units of the field in steps of 0.01, each compared with its next
    // neighbour.
    for (int i = 0; i < 2000; ++i) {
        float x = i * 0.01f;
        float a = CoherentNoise::Sample(x, 1.3f, 2.7f);
        float b = CoherentNoise::Sample(x + 0.01f, 1.3f, 2.7f);
        EXPECT_EQ(a, CoherentNoise::Sample(x, 1.3f, 2.7f));
        maxStep = std::max(maxStep, std::fabs(b - a));
        maxAbs = std::max(maxAbs, std::fabs(a));
        sum += a;
    }
    EXPECT_LE(maxAbs, 1.0f);
    EXPECT_GT(maxAbs, 0.2f) << "the field is not flat";
    EXPECT_LT(maxStep, 0.05f) << "nearby points give nearby values";
    EXPECT_LT(std::fabs(sum / 2000), 0.2f) << "no strong bias in one direction";
    float fractal = CoherentNoise::Fractal(0.37f, 1.1f, 5.2f, 3);
    EXPECT_LE(std::fabs(fractal), 1.0f);
}

}  // namespace
}  // namespace stage::testing
