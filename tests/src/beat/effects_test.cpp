// Beat moves and rest easing of the transform effects.
#include "beat_fixture.h"
#include "src/beat/synchronize_position.h"
#include "src/beat/synchronize_rotation.h"
#include "src/beat/synchronize_scale.h"
#include "src/beat/synchronize_vibration.h"

namespace {

// Checks, frame by frame, how position, scale, rotation and vibration effects answer a beat and
// how they return to rest. A test sets the effect's limits, publishes a low value and then a high
// one to start a move, and reads the transform after later frames. While a move runs the effect
// counts as beating; once it ends, easing pulls the value toward `min`. Most expected numbers
// follow from the 1/60 s frame, so extra or missing frames change the results.
class EffectTest : public BeatTest {
  protected:
    void BeatNow() {
        Frame(0);
        Frame(20);  // rising crossing: the move's first step runs in this frame
    }
};

TEST_F(EffectTest, AFloatMoveWritesStartThenTwoThirdsThenTheTargetAndEndsOnTheFourthStep) {
    auto& object = stage::GameObject::Create("bar");
    // The y value equals `min`, so easing has nothing to do before the beat; x and z get distinct
    // values to show they are left alone.
    object.transform().SetLocalPosition({3, 0.1f, 5});
    auto& effect = object.AddComponent<SynchronizePosition>();
    effect.max = 1;
    effect.min = 0.1f;
    Frame(0);  // first frame: no beat; rest easing toward 0.1 changes nothing
    std::vector<float> written;
    for (int i = 0; i < 5; ++i) {
        Frame(20);
        written.push_back(object.transform().localPosition().y);
    }
    EXPECT_FLOAT_EQ(written[0], 0.1f) << "the beat's own frame writes the start value";
    EXPECT_NEAR(written[1], 0.1f + 0.9f * (2.0f / 3.0f), 1e-5);
    // Compared exactly, because the move ends on equality with its target and not on elapsed time.
    EXPECT_EQ(written[2], 1.0f);
    // The fourth step finds the target and ends the move, after that frame's update, so the
    // rest easing starts one frame later: about 12% of the remaining distance per frame.
    EXPECT_EQ(written[3], 1.0f);
    EXPECT_FALSE(effect.isBeat());
    EXPECT_NEAR(written[4], 1.0f + (0.1f - 1.0f) * (7.0f / 60.0f), 1e-5);
    EXPECT_EQ(object.transform().localPosition().x, 3) << "x and z stay";
    EXPECT_EQ(object.transform().localPosition().z, 5);
}

TEST_F(EffectTest, AFloatMoveThatMissesItsTargetKeepsWritingAndNeverEasesBack) {
    auto& object = stage::GameObject::Create("spinner");
    auto& effect = object.AddComponent<SynchronizeRotation>();
    effect.defaultPos = 1;
    effect.max = 0.1f;  // 1 + (0.1 - 1) × 1 is not 0.1 in single precision
    // Far from `max`, so a single easing step toward it would shift the value by more than 0.5 and
    // fail the exact check below.
    effect.min = 5;
    BeatNow();
    for (int i = 0; i < 10; ++i) Frame(20);
    // In single precision 0.1 - 1 rounds to about -0.89999998, so the sum is about 0.10000002 and
    // the end test against 0.1 keeps failing.
    float missed = 1.0f + (0.1f - 1.0f) * 1.0f;
    ASSERT_NE(missed, 0.1f);
    EXPECT_EQ(effect.defaultPos, missed);
    EXPECT_TRUE(effect.isBeat()) << "the move never ends, so the effect does not ease back to min";
}

struct AxisCase {
    const char* name;
    Axis axis;
    stage::Vector3 peak;  // the scale at the end of the move
};

// `WithParamInterface` adds just the parameter; `TestWithParam` would bring in a second
// `::testing::Test` base beside the fixture's.
class ScaleByAxis : public EffectTest, public ::testing::WithParamInterface<AxisCase> {};

TEST_P(ScaleByAxis, WritesOnlyTheChosenAxes) {
    auto& object = stage::GameObject::Create("pulse");
    auto& effect = object.AddComponent<SynchronizeScale>();
    effect.max = {1.2f, 5, 5};
    // Equals the object's starting scale, so an axis the move does not write stays at 1.
    effect.min = {1, 1, 1};
    effect.axiss = GetParam().axis;
    BeatNow();
    Frame(20);
    Frame(20);  // the move has written its target
    EXPECT_TRUE(stage::NearlyEqual(object.transform().localScale(), GetParam().peak))
        << object.transform().localScale().x << "," << object.transform().localScale().y << ","
        << object.transform().localScale().z;
}

INSTANTIATE_TEST_SUITE_P(Axes, ScaleByAxis,
                         ::testing::Values(AxisCase{"All", Axis::XYZ, {1.2f, 5, 5}},
                                           AxisCase{"X", Axis::x, {1.2f, 1, 1}},
                                           AxisCase{"Y", Axis::y, {1, 5, 1}},
                                           AxisCase{"Unknown", static_cast<Axis>(7), {1, 1, 1}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EffectTest, AnUnknownAxisStillLetsTheRestEasingPullTheScaleToMin) {
    auto& object = stage::GameObject::Create("pulse");
    object.transform().SetLocalScale({2, 2, 2});
    auto& effect = object.AddComponent<SynchronizeScale>();
    effect.axiss = static_cast<Axis>(9);
    // No value crosses the threshold, so easing alone acts. After 120 steps of 7/60 the initial
    // distance of 1 has shrunk to well under a millionth.
    for (int i = 0; i < 120; ++i) Frame(0);
    EXPECT_TRUE(stage::NearlyEqual(object.transform().localScale(), {1, 1, 1}, 1e-3f));
}

TEST_F(EffectTest, DisablingMidMoveLeavesTheScaleAtTheBeatValue) {
    auto& object = stage::GameObject::Create("transition parent");
    auto& effect = object.AddComponent<SynchronizeScale>();
    BeatNow();
    // Only the move's first step, which writes the start value, has run by now. The move carries
    // on to 1.01 while disabled, but easing belongs to the update, which has stopped, so nothing
    // brings the scale back.
    effect.SetEnabled(false);
    for (int i = 0; i < 30; ++i) Frame(20);
    EXPECT_TRUE(stage::NearlyEqual(object.transform().localScale(), {1.01f, 1.01f, 1.01f}));
}

TEST_F(EffectTest, AnInvertedSpinTurnsBackwardsByItsSpeedTimesFrameTime) {
    auto& object = stage::GameObject::Create("spinner");
    auto& effect = object.AddComponent<SynchronizeRotation>();
    effect.defaultPos = 90;
    // Matching `min` to the speed keeps easing from changing it. Each frame turns by -90 / 60 =
    // -1.5 degrees, and the angle is read back within 0 to 360, hence 358.5 and then 357.
    effect.min = 90;
    effect.isInvertRotate = true;
    Frame(0);
    EXPECT_NEAR(object.transform().localEulerAngles().z, 360 - 1.5, 1e-3);
    Frame(0);
    EXPECT_NEAR(object.transform().localEulerAngles().z, 360 - 3.0, 1e-3);
}

TEST_F(EffectTest, AtTimeScaleZeroVibrationJittersWhileEveryOtherEffectHolds) {
    auto& shaker = stage::GameObject::Create("shaker");
    shaker.transform().SetLocalPosition({10, 20, 3});
    auto& vibration = shaker.AddComponent<SynchronizeVibration>();
    auto& spinner = stage::GameObject::Create("spinner");
    auto& spin = spinner.AddComponent<SynchronizeRotation>();
    spin.defaultPos = 90;
    spin.min = 90;
    BeatNow();  // the vibration's amplitude moves toward 10
    Frame(20);
    Frame(20);
    // The amplitude must be well above zero before time stops, or the jitter would be too small to
    // tell from standing still.
    ASSERT_GT(vibration.amplitude(), 1.0f);
    stage::Time::SetTimeScale(0);
    float amplitude = vibration.amplitude();
    stage::Vector3 spinAngles = spinner.transform().localEulerAngles();
    stage::Vector3 before = shaker.transform().localPosition();
    int moved = 0;
    for (int i = 0; i < 10; ++i) {
        Frame(20);
        stage::Vector3 now = shaker.transform().localPosition();
        if (!stage::NearlyEqual(now, before)) ++moved;
        before = now;
        // Measured from the rest position (10, 20), so offsets must not add up from frame to
        // frame; the small margin covers rounding.
        EXPECT_LE(std::hypot(now.x - 10, now.y - 20), amplitude + 1e-3f);
        EXPECT_EQ(now.z, 3);
    }
    // Leaves room for one of the ten random offsets to land almost on the previous one.
    EXPECT_GE(moved, 9) << "the jitter does not depend on frame time";
    EXPECT_EQ(vibration.amplitude(), amplitude);
    EXPECT_EQ(spinner.transform().localEulerAngles(), spinAngles);
}

}  // namespace
