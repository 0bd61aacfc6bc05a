// Curves, gradients, two-way picks and the coherent noise field.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/fx/coherent_noise.h"
#include "engine/fx/curve.h"
#include "engine/fx/gradient.h"
#include "engine/fx/min_max_curve.h"

namespace stage::testing {
namespace {

struct CurveCase {
    const char* name;
    AnimationCurve curve;
    float time;
    float expected;
};

void PrintTo(const CurveCase& c, std::ostream* os) {
    *os << c.name;
}

class CurveTest : public ::testing::TestWithParam<CurveCase> {};

TEST_P(CurveTest, Evaluates) {
    EXPECT_NEAR(GetParam().curve.Evaluate(GetParam().time), GetParam().expected, 1e-4f);
}

const AnimationCurve kPolyline =
    AnimationCurve::Through({{0, 0}, {1, 2}, {3, 0}}, TangentMode::Linear);
const AnimationCurve kSmooth =
    AnimationCurve::Through({{0, 0}, {1, 1}, {2, 0}}, TangentMode::Smooth);

INSTANTIATE_TEST_SUITE_P(
    Fx, CurveTest,
    ::testing::Values(CurveCase{"LinearMidpoint", AnimationCurve::Linear(0, 1, 2, 3), 1, 2},
                      CurveCase{"HoldsBeforeFirstKey", AnimationCurve::Linear(1, 5, 2, 7), -3, 5},
                      CurveCase{"HoldsAfterLastKey", AnimationCurve::Linear(1, 5, 2, 7), 9, 7},
                      CurveCase{"PolylineRising", kPolyline, 0.5f, 1},
                      CurveCase{"PolylineFalling", kPolyline, 2, 1},
                      CurveCase{"EaseIsFlatNearTheStart", AnimationCurve::EaseInOut(0, 0, 1, 1),
                                0.1f, 0.028f},
                      CurveCase{"EaseMidpoint", AnimationCurve::EaseInOut(0, 0, 1, 1), 0.5f, 0.5f},
                      CurveCase{"SmoothPeakKeepsItsValue", kSmooth, 1, 1},
                      CurveCase{"SmoothRoundsThePeak", kSmooth, 0.9f, 0.981f},
                      CurveCase{"EmptyIsZero", AnimationCurve(), 0.3f, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FxCurveKeys, KeysStaySortedWhateverOrderTheyCome) {
    AnimationCurve curve({{2, 20, 0, 0}, {0, 0, 0, 0}});
    curve.AddKey({1, 10, 0, 0});
    ASSERT_EQ(curve.length(), 3u);
    EXPECT_EQ(curve.keys()[1].value, 10);
    EXPECT_THROW(curve.SetTangents(7, TangentMode::Smooth), std::out_of_range);
}

TEST(FxGradientTest, BlendAndFixedModesAndSeparateAlphaKeys) {
    Gradient g({{Color(1, 0, 0), 0}, {Color(0, 0, 1), 1}}, {{1, 0}, {0, 0.5f}});
    Color mid = g.Evaluate(0.5f);
    EXPECT_NEAR(mid.r, 0.5f, 1e-5f);
    EXPECT_NEAR(mid.b, 0.5f, 1e-5f);
    EXPECT_NEAR(mid.a, 0, 1e-5f);
    EXPECT_NEAR(g.Evaluate(0.25f).a, 0.5f, 1e-5f);
    g.mode = GradientMode::Fixed;
    EXPECT_EQ(g.Evaluate(0.5f).b, 1.0f) << "a fixed gradient takes the next key's colour";
    EXPECT_EQ(Gradient().Evaluate(0.3f), Color::white());
}

TEST(FxMinMaxTest, PicksBetweenTwoValuesByTheParticlesNumber) {
    MinMaxCurve between = MinMaxCurve::Between(2, 4);
    EXPECT_FLOAT_EQ(between.Evaluate(0, 0), 2);
    EXPECT_FLOAT_EQ(between.Evaluate(0, 0.5f), 3);
    EXPECT_FLOAT_EQ(between.MaxValue(), 4);
    MinMaxCurve curves = MinMaxCurve::BetweenCurves(AnimationCurve::Linear(0, 0, 1, 0),
                                                    AnimationCurve::Linear(0, 0, 1, 2), 3);
    EXPECT_FLOAT_EQ(curves.Evaluate(1, 0.5f), 3);

    MinMaxGradient two = MinMaxGradient::Between(Color::red(), Color::blue());
    EXPECT_EQ(two.Evaluate(0, 0.2f), Color::red());
    EXPECT_EQ(two.Evaluate(0, 0.7f), Color::blue()) << "one colour or the other, never a blend";
}

TEST(FxCoherentNoiseTest, IsRepeatableBoundedAndSmooth) {
    float maxStep = 0, maxAbs = 0, sum = 0;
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
