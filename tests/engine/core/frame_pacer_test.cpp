// The frame pacer: frames no closer than the period, sleeping between them; a late frame is
// followed at once without a burst to catch up; the window's rate from the display's.
#include <gtest/gtest.h>

#include <time.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "engine/core/frame_pacer.h"

namespace stage::testing {
namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

double ThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + now.tv_nsec * 1e-9;
}

TEST(FramePacer, SleepsOutEachPeriod) {
    FramePacer pacer(50);
    pacer.WaitForNextFrame();
    const auto began = Clock::now();
    const double cpuBefore = ThreadCpuSeconds();
    for (int frame = 0; frame < 10; ++frame) pacer.WaitForNextFrame();
    const double wall = Seconds(Clock::now() - began);
    EXPECT_GE(wall, 10 * 0.02 * 0.99);
    // Sleeping, not spinning: the thread hardly ran while it waited.
    EXPECT_LT(ThreadCpuSeconds() - cpuBefore, wall * 0.25);
}

TEST(FramePacer, ALateFrameIsFollowedAtOnceWithoutABurst) {
    FramePacer pacer(10);
    pacer.WaitForNextFrame();
    std::this_thread::sleep_for(
        std::chrono::milliseconds(250));  // a frame of two and a half periods
    auto before = Clock::now();
    pacer.WaitForNextFrame();
    EXPECT_LT(Seconds(Clock::now() - before), 0.05);
    // The schedule starts again from the late frame: the next one waits a whole period.
    before = Clock::now();
    pacer.WaitForNextFrame();
    EXPECT_GE(Seconds(Clock::now() - before), 0.099);
}

TEST(FramePacer, WindowRateIsTheDisplaysUnlessTheTargetIsLower) {
    struct Case {
        int display, target;
        double rate;
    };
    for (Case c : {Case{0, -1, 60}, Case{144, -1, 144}, Case{60, 300, 60}, Case{144, 30, 30},
                   Case{0, 30, 30}}) {
        SCOPED_TRACE(::testing::Message() << c.display << " Hz display, target " << c.target);
        EXPECT_DOUBLE_EQ(FramePacer::WindowRate(c.display, c.target), c.rate);
    }
    EXPECT_THROW(FramePacer(0), std::invalid_argument);
}

}  // namespace
}  // namespace stage::testing
