// Frame time, the clock cap, and the random source.
#include <chrono>

#include "engine_fixture.h"

namespace stage::testing {
namespace {

using TimeTest = EngineTest;

// Moves the engine by steps of chosen length or by fixture frames, and checks what the clocks, the
// phase handlers and the random source report. Game time is capped and scaled while real time is
// not. Handlers run by phase, may add or remove handlers while running, and may throw without
// stopping the frames that follow. The time they spend is summed under their names.
TEST_F(TimeTest, DeltaIsCappedAndScaledWhileRealTimeIsNot) {
    engine.Step(2.0);  // a long stall
    EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 2.0f);
    EXPECT_FLOAT_EQ(Time::deltaTime(), 1.0f / 3.0f);
    Time::SetTimeScale(0);
    engine.Step(0.5);
    EXPECT_FLOAT_EQ(Time::deltaTime(), 0);
    // Only the capped 1/3 s of the first step counts, since the second ran at scale zero. Real
    // time holds both steps in full: 2 + 0.5 = 2.5.
    EXPECT_NEAR(Time::time(), 1.0 / 3.0, 1e-6);
    EXPECT_NEAR(Time::realtimeSinceStartup(), 2.5, 1e-9);
    EXPECT_EQ(Time::frameCount(), 2);
}

TEST_F(TimeTest, PhaseHandlersRunInFrameOrderAndMayRemoveThemselves) {
    std::vector<std::string> order;
    // Captured by reference, as the id is known only when AddPhaseHandler returns, which is before
    // the first frame runs the handler.
    Engine::PhaseHandlerId once = 0;
    // Capture is added before render but is expected after it: the phase decides the order, not
    // the adding.
    engine.AddPhaseHandler(FramePhase::Capture, "capture", [&] { order.push_back("capture"); });
    engine.AddPhaseHandler(FramePhase::Render, "render", [&] { order.push_back("render"); });
    once = engine.AddPhaseHandler(FramePhase::Tweens, "once", [&] {
        order.push_back("once");
        engine.RemovePhaseHandler(once);
    });
    // It throws in both frames, yet render and capture are still expected twice.
    engine.AddPhaseHandler(FramePhase::Late, "throws",
                           [] { throw std::runtime_error("late failure"); });
    Frames(2);
    EXPECT_THAT(order, ::testing::ElementsAre("once", "render", "capture", "render", "capture"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "The late handler 'throws' failed: late failure"))
        << log.Text();
}

// A handler that takes some time, however short: it waits until the steady clock moves.
void TakeAMoment() {
    const auto start = std::chrono::steady_clock::now();
    // An empty handler could start and end on the same clock reading and count as zero, which
    // would defeat the checks for more than zero.
    while (std::chrono::steady_clock::now() == start) {
    }
}

TEST_F(TimeTest, HandlerTimeIsKeptByNameAcrossHandlersAndAfterTheirRemoval) {
    EXPECT_EQ(engine.handlerSeconds("mix"), 0) << "a name never added has spent nothing";
    const Engine::PhaseHandlerId first =
        engine.AddPhaseHandler(FramePhase::Capture, "mix", [] { TakeAMoment(); });
    engine.AddPhaseHandler(FramePhase::Capture, "read", [] { TakeAMoment(); });
    engine.AddPhaseHandler(FramePhase::Late, "fails", [] {
        TakeAMoment();
        throw std::runtime_error("late failure");
    });
    Frames(2);
    // Both sums are kept to compare with those after the next frames.
    const double mix = engine.handlerSeconds("mix"), read = engine.handlerSeconds("read");
    EXPECT_GT(mix, 0);
    EXPECT_GT(engine.handlerSeconds("fails"), 0) << "a handler that throws still spent its time";
    EXPECT_GE(engine.phaseSeconds(FramePhase::Capture), mix + read)
        << "a phase's time holds its handlers'";
    EXPECT_GE(engine.phaseSeconds(FramePhase::Late), engine.handlerSeconds("fails"));

    engine.RemovePhaseHandler(first);
    Frames(1);
    // Exact equality is right here, because nothing may be added to the sum once the handler is
    // gone.
    EXPECT_EQ(engine.handlerSeconds("mix"), mix) << "the time stays after the handler goes";
    EXPECT_GT(engine.handlerSeconds("read"), read);
    // A new handler of the same name adds to the same sum.
    engine.AddPhaseHandler(FramePhase::Render, "mix", [] { TakeAMoment(); });
    Frames(1);
    EXPECT_GT(engine.handlerSeconds("mix"), mix);
}

TEST_F(TimeTest, AHandlerThatAddsOthersAndThrowsIsLoggedByItsName) {
    // Adding handlers moves the list the running one lives in; its name must still be read
    // from where it stays.
    engine.AddPhaseHandler(FramePhase::Update, "grows then fails", [&] {
        // The new handlers go into the phase that is running, so the list grows while it is being
        // walked.
        for (int i = 0; i < 64; ++i) engine.AddPhaseHandler(FramePhase::Update, "added", [] {});
        throw std::runtime_error("update failure");
    });
    Frames(1);
    EXPECT_TRUE(log.Contains(LogLevel::Error,
                             "The update handler 'grows then fails' failed: update failure"))
        << log.Text();
}

TEST(RandomTest, TheSeedMakesSequencesRepeatAndRangesHold) {
    Random::InitState(1234);
    std::vector<int> first;
    for (int i = 0; i < 50; ++i) first.push_back(Random::Range(0, 10));
    Random::InitState(1234);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(Random::Range(0, 10), first[i]);
    for (int i = 0; i < 1000; ++i) {
        // The upper bound of a whole-number range is left out, so this gives 3, 4 or 5; the float
        // range below may reach both its ends.
        int n = Random::Range(3, 6);
        EXPECT_GE(n, 3);
        EXPECT_LT(n, 6);
        float f = Random::Range(-1.5f, 2.5f);
        EXPECT_GE(f, -1.5f);
        EXPECT_LE(f, 2.5f);
        // The small allowance covers rounding in the length of a point near the surface.
        EXPECT_LE(Random::insideUnitSphere().Length(), 1.0f + 1e-6f);
    }
    EXPECT_EQ(Random::Range(5, 5), 5) << "an empty range gives its minimum";
}

}  // namespace
}  // namespace stage::testing
