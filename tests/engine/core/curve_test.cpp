// AnimationCurve: values between and beyond the keys for linear, eased and smooth curves,
// and keys kept in order.
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/core/curve.h"

namespace stage::testing {
namespace {

// One evaluation: the curve, the time to ask it for and the value expected there. The name also
// becomes part of the test's name.
struct CurveCase {
    const char* name;
    AnimationCurve curve;
    float time;
    float expected;
};

// GoogleTest finds this by argument lookup and prints the name in a failure, not the raw bytes of
// the struct.
void PrintTo(const CurveCase& c, std::ostream* os) {
    *os << c.name;
}

class CurveTest : public ::testing::TestWithParam<CurveCase> {};

TEST_P(CurveTest, Evaluates) {
    EXPECT_NEAR(GetParam().curve.Evaluate(GetParam().time), GetParam().expected, 1e-4f);
}

// The slopes are 2, then -1, so both time 0.5 and time 2 give 1.
const AnimationCurve kPolyline =
    AnimationCurve::Through({{0, 0}, {1, 2}, {3, 0}}, TangentMode::Linear);
// The expected 0.981 at time 0.9 fits a cubic with slope 1 at the first key and 0 at the peak:
// 0.972 from the peak's value plus 0.009 from the first slope. Straight lines would give 0.9.
const AnimationCurve kSmooth =
    AnimationCurve::Through({{0, 0}, {1, 1}, {2, 0}}, TangentMode::Smooth);

INSTANTIATE_TEST_SUITE_P(
    Keys, CurveTest,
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

// Time 2 is passed before time 0 and time 1 is added last, so index 1 holds the value 10 only if
// both ways in sort.
TEST(CurveKeys, KeysStaySortedWhateverOrderTheyCome) {
    AnimationCurve curve({{2, 20, 0, 0}, {0, 0, 0, 0}});
    curve.AddKey({1, 10, 0, 0});
    ASSERT_EQ(curve.length(), 3u);
    EXPECT_EQ(curve.keys()[1].value, 10);
    EXPECT_THROW(curve.SetTangents(7, TangentMode::Smooth), std::out_of_range);
}

}  // namespace
}  // namespace stage::testing
