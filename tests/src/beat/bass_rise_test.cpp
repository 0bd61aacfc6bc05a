// The beat value from the bass level: a pulse on each rise, nothing while a note rings or
// swells, the same values for a quiet and a loud master, and silence below the floor.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "src/beat/bass_rise.h"

namespace {

constexpr float kFrame = 1.0f / 30;

std::vector<float> Values(const std::vector<float>& levels, float gain = 1) {
    BassRise rise;
    std::vector<float> out;
    for (float level : levels) out.push_back(rise.Next(level * gain, kFrame));
    return out;
}

TEST(BassRise, AKickIsAOneFramePulseHoweverLongItRings) {
    // A kick from silence, ringing out slowly over ten frames, then a second kick.
    std::vector<float> levels{0, 0.8f};
    for (int i = 1; i <= 10; ++i) levels.push_back(0.8f * std::exp(-0.1f * i));
    levels.push_back(0.8f);
    const auto v = Values(levels);
    EXPECT_FLOAT_EQ(v[0], 0);
    EXPECT_FLOAT_EQ(v[1], 1) << "a kick from silence rises by the whole song level";
    for (int i = 2; i <= 11; ++i) EXPECT_FLOAT_EQ(v[i], 0) << "frame " << i << " of the tail";
    // The held peak has fallen back for 11 frames (0.37 s at a 0.2 s time constant) from 0.8,
    // further than the tail has.
    EXPECT_NEAR(v[12], (0.8f - 0.8f * std::exp(-0.1f * 10)) / 0.8f, 1e-4);
    const std::vector<float> fastTail{0, 0.8f, 0.2f, 0.1f, 0.05f, 0.8f};
    const auto w = Values(fastTail);
    EXPECT_NEAR(w[5], (0.8f - 0.8f * std::exp(-4 * kFrame / BassRise::kHoldSeconds)) / 0.8f, 1e-4)
        << "a tail shorter than the hold rises above the held peak";
}

TEST(BassRise, AQuietAndALoudMasterOfTheSameSongGiveTheSameValues) {
    const std::vector<float> levels{0.1f, 0.5f, 0.3f, 0.2f, 0.45f, 0.25f, 0.3f, 0.6f, 0.1f};
    const auto loud = Values(levels);
    const auto quiet = Values(levels, 0.1f);
    for (std::size_t i = 0; i < levels.size(); ++i) EXPECT_NEAR(quiet[i], loud[i], 1e-5) << i;
}

TEST(BassRise, ASlowSwellStaysLowAndTheSongLevelLetsGoOfAnOldPeak) {
    BassRise rise;
    rise.Next(0.8f, kFrame);
    // A side-chained bass creeping back up by 0.02 a frame rises only that much in a frame.
    float level = 0.1f;
    for (int i = 0; i < 30; ++i) {
        level += 0.02f;
        const float v = rise.Next(level, kFrame);
        EXPECT_LE(v, 0.02f / rise.songLevel() + 1e-6f) << "frame " << i;
        EXPECT_LT(v, 0.05f) << "frame " << i;
    }
    // Ten seconds later the old peak has let go: the song level follows what plays now.
    for (int i = 0; i < 300; ++i) rise.Next(0.2f, kFrame);
    EXPECT_NEAR(rise.songLevel(), 0.2f, 0.01f);
}

TEST(BassRise, NoiseUnderTheFloorAndBadLevelsGiveNoRise) {
    BassRise rise;
    EXPECT_LT(rise.Next(BassRise::kQuietestSong / 10, kFrame), 0.11f);
    EXPECT_EQ(rise.Next(NAN, kFrame), 0);
    EXPECT_EQ(rise.Next(-1, kFrame), 0);
    EXPECT_GT(rise.Next(0.5f, kFrame), 0.99f) << "a NaN or negative level left nothing behind";
    EXPECT_EQ(rise.Next(0.5f, 0), 0) << "no time passed, nothing rose";
}

}  // namespace
