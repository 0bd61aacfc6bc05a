#include "engine/media/recorder_sound_thread.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace stage {
namespace {

struct Encoded {
    std::vector<float> samples;
    std::vector<std::string> failures;
    TimeTally encoding, cpu;
};

// Encodes by appending, and fails (once told to) on the block that starts with `failAt`.
RecorderSoundThread Lane(Encoded& out, float failAt = -1) {
    return RecorderSoundThread(
        [&out, failAt](std::span<const float> block) {
            if (block.front() == failAt) throw std::runtime_error("the encoder failed");
            out.samples.insert(out.samples.end(), block.begin(), block.end());
        },
        [&out](RecorderStopReason, const std::string& text) { out.failures.push_back(text); },
        out.encoding, out.cpu);
}

TEST(RecorderSoundThreadTest, EncodesEveryBlockInOrderBeforeFinishReturns) {
    Encoded out;
    RecorderSoundThread lane = Lane(out);
    std::vector<float> expected;
    for (int block = 0; block < 200; ++block) {
        std::vector<float> samples(3200);
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<float>(block * 3200 + static_cast<int>(i));
        expected.insert(expected.end(), samples.begin(), samples.end());
        lane.Push(std::move(samples));
    }
    EXPECT_TRUE(lane.Finish());
    EXPECT_EQ(out.samples, expected);
    EXPECT_TRUE(out.failures.empty());
    EXPECT_GT(out.encoding.seconds(), 0);
}

TEST(RecorderSoundThreadTest, AFailureIsToldOnceAndWhatFollowsIsDroppedWithoutWaiting) {
    Encoded out;
    RecorderSoundThread lane = Lane(out, 2);
    // Far more than the queue holds: pushing must not block on the stopped encoder.
    for (int block = 0; block < 2000; ++block) lane.Push(std::vector<float>(4000, float(block)));
    EXPECT_FALSE(lane.Finish());
    EXPECT_EQ(out.samples.size(), 2u * 4000) << "the blocks before the failure";
    ASSERT_EQ(out.failures.size(), 1u);
    EXPECT_EQ(out.failures[0], "the encoder failed");
}

TEST(RecorderSoundThreadTest, GoingAwayUnfinishedDropsWhatIsQueued) {
    Encoded out;
    {
        RecorderSoundThread lane = Lane(out);
        for (int block = 0; block < 50; ++block) lane.Push(std::vector<float>(4000, 1.0f));
    }  // no Finish: must not hang, and encodes no more than was there
    EXPECT_LE(out.samples.size(), 50u * 4000);
    EXPECT_TRUE(out.failures.empty());
}

}  // namespace
}  // namespace stage
