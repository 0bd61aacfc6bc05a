// The fork-join team: every part of every job runs once, whatever the split, a part that
// throws neither loses the others nor leaves the team unusable, and waiting costs no CPU.
#include <gtest/gtest.h>

#include <time.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "engine/core/fork_join_team.h"

namespace stage::testing {
namespace {

TEST(ForkJoinTeam, RunsEveryPartOnceWhateverTheSplit) {
    struct Split {
        unsigned helpers, parts;
    };
    // Fewer parts than members, as many, more (taken in turn), none; no helpers at all.
    for (Split split : {Split{3, 2}, Split{3, 4}, Split{3, 29}, Split{3, 0}, Split{0, 5}}) {
        SCOPED_TRACE(::testing::Message()
                     << split.helpers << " helpers, " << split.parts << " parts");
        // A zero watch sends the helpers to sleep after every job: the wake-ups are tested too.
        for (auto watch : {std::chrono::microseconds(0), std::chrono::microseconds(500)}) {
            ForkJoinTeam team(split.helpers, watch);
            for (int job = 0; job < 200; ++job) {
                std::vector<std::atomic<int>> runs(split.parts);
                std::atomic<bool> memberInRange{true};
                team.Run(split.parts, [&](unsigned part, unsigned member) {
                    runs[part].fetch_add(1);
                    if (member >= team.size()) memberInRange = false;
                });
                for (unsigned part = 0; part < split.parts; ++part)
                    ASSERT_EQ(runs[part].load(), 1) << "part " << part << " of job " << job;
                ASSERT_TRUE(memberInRange);
            }
        }
    }
}

double CpuSeconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + now.tv_nsec * 1e-9;
}

// The caller waiting for a long part and the helpers waiting for the next job both sleep:
// neither burns a CPU for longer than the short watch.
TEST(ForkJoinTeam, WaitsSleepRatherThanSpin) {
    ForkJoinTeam team(3);
    const double callerBefore = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    team.Run(4, [](unsigned part, unsigned) {
        if (part == 3) std::this_thread::sleep_for(std::chrono::milliseconds(300));
    });
    EXPECT_LT(CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - callerBefore, 0.1);

    // An idle team: the whole process (this thread asleep too) hardly runs.
    const double processBefore = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_LT(CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processBefore, 0.1);
}

TEST(ForkJoinTeam, RethrowsAPartsFailureAfterTheOtherPartsRan) {
    ForkJoinTeam team(3);
    for (unsigned failing : {0u, 5u}) {
        std::atomic<int> ran{0};
        EXPECT_THROW(team.Run(8,
                              [&](unsigned part, unsigned) {
                                  ran.fetch_add(1);
                                  if (part == failing) throw std::runtime_error("band failed");
                              }),
                     std::runtime_error);
        EXPECT_EQ(ran.load(), 8);
        // The failure is not held over to the next job.
        std::atomic<int> next{0};
        EXPECT_NO_THROW(team.Run(8, [&](unsigned, unsigned) { next.fetch_add(1); }));
        EXPECT_EQ(next.load(), 8);
    }
}

}  // namespace
}  // namespace stage::testing
