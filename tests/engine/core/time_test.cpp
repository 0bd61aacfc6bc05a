// Frame time, the clock cap, and the random source.
#include "engine_fixture.h"

namespace stage::testing {
namespace {

using TimeTest = EngineTest;

TEST_F(TimeTest, DeltaIsCappedAndScaledWhileRealTimeIsNot) {
    engine.Step(2.0);  // a long stall
    EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 2.0f);
    EXPECT_FLOAT_EQ(Time::deltaTime(), 1.0f / 3.0f);
    Time::SetTimeScale(0);
    engine.Step(0.5);
    EXPECT_FLOAT_EQ(Time::deltaTime(), 0);
    EXPECT_NEAR(Time::time(), 1.0 / 3.0, 1e-6);
    EXPECT_NEAR(Time::realtimeSinceStartup(), 2.5, 1e-9);
    EXPECT_EQ(Time::frameCount(), 2);
}

TEST_F(TimeTest, PhaseHandlersRunInFrameOrderAndMayRemoveThemselves) {
    std::vector<std::string> order;
    Engine::PhaseHandlerId once = 0;
    engine.AddPhaseHandler(FramePhase::Capture, "capture", [&] { order.push_back("capture"); });
    engine.AddPhaseHandler(FramePhase::Render, "render", [&] { order.push_back("render"); });
    once = engine.AddPhaseHandler(FramePhase::Tweens, "once", [&] {
        order.push_back("once");
        engine.RemovePhaseHandler(once);
    });
    engine.AddPhaseHandler(FramePhase::Late, "throws",
                           [] { throw std::runtime_error("late failure"); });
    Frames(2);
    EXPECT_THAT(order, ::testing::ElementsAre("once", "render", "capture", "render", "capture"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "The late handler 'throws' failed: late failure"))
        << log.Text();
}

TEST(RandomTest, TheSeedMakesSequencesRepeatAndRangesHold) {
    Random::InitState(1234);
    std::vector<int> first;
    for (int i = 0; i < 50; ++i) first.push_back(Random::Range(0, 10));
    Random::InitState(1234);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(Random::Range(0, 10), first[i]);
    for (int i = 0; i < 1000; ++i) {
        int n = Random::Range(3, 6);
        EXPECT_GE(n, 3);
        EXPECT_LT(n, 6);
        float f = Random::Range(-1.5f, 2.5f);
        EXPECT_GE(f, -1.5f);
        EXPECT_LE(f, 2.5f);
        EXPECT_LE(Random::insideUnitSphere().Length(), 1.0f + 1e-6f);
    }
    EXPECT_EQ(Random::Range(5, 5), 5) << "an empty range gives its minimum";
}

}  // namespace
}  // namespace stage::testing
