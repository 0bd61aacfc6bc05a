// The beat trace on a synthetic kick track with known kick times.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <vector>

#include "src/beat/beat_trace.h"

namespace {

// A mono 16-bit WAV: a decaying 55 Hz kick every `period` seconds over a quiet 440 Hz tone.
std::string WriteKickTrack(double seconds, double period) {
    const int rate = 44100;
    const auto n = static_cast<std::uint32_t>(seconds * rate);
    std::string path = ::testing::TempDir() + "/kicks.wav";
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    u32(36 + n * 2);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(n * 2);
    for (std::uint32_t i = 0; i < n; ++i) {
        double t = i / static_cast<double>(rate);
        double tk = std::fmod(t, period);
        double v = 0.8 * std::sin(2 * M_PI * 55 * tk) * std::exp(-tk / 0.1) +
                   0.1 * std::sin(2 * M_PI * 440 * t);
        u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(v * 32767))));
    }
    return path;
}

TEST(BeatTrace, TheCalibratedMultiplierBeatsOnEveryKickAndRestsBetween) {
    const double period = 0.5;
    std::string path = WriteKickTrack(4, period);
    BeatTrace trace = BeatTrace::Run(path, {kCalibratedSpectrumMultiplier, 10, 30, 0});
    ASSERT_EQ(trace.frames.size(), 120u);
    EXPECT_NEAR(trace.songSeconds, 4, 0.01);
    int found = 0;
    for (int k = 0; k < 8; ++k) {
        double kick = k * period;
        for (double b : trace.beats)
            if (std::fabs(b - kick) <= 2.0 / 30 + 1e-9) {
                ++found;
                break;
            }
    }
    EXPECT_EQ(found, 8) << "a beat within two frames of every kick";
    // A kick is a pulse one frame wide: a rising and a falling beat, however long it rings.
    EXPECT_LE(trace.beats.size(), 8u * 2);
    int quiet = 0;
    for (const auto& f : trace.frames)
        if (std::fmod(f.t, period) > 0.35 && f.value < 10) ++quiet;
    EXPECT_GT(quiet, 20) << "the tone between kicks stays under the threshold";
}

// Figures by hand: 30 fps, so a beat catches a kick up to 2/30 s (66.7 ms) away.
TEST(KickFigures, CountsKicksCaughtStraysAndTheLongestGapWhileKicksPlay) {
    BeatTrace trace;
    trace.fps = 30;
    trace.frames.resize(300);  // 10 s
    trace.beats = {0.5, 0.533, 1.1, 4.0, 9.0};
    // Kicks every 0.5 s from 0.5 s to 6 s, then a pause of 2.5 s, then one at 8.5 s.
    std::vector<double> kicks;
    for (double k = 0.5; k <= 6.01; k += 0.5) kicks.push_back(k);
    kicks.push_back(8.5);
    kicks.push_back(12);  // after the trace: not counted
    const KickFigures f = KickFigures::Of(trace, kicks);
    EXPECT_EQ(f.kicks, 13);
    EXPECT_EQ(f.caught, 2) << "0.5 (two beats near it) and 4.0";
    EXPECT_NEAR(f.caughtShare, 2.0 / 13, 1e-12);
    EXPECT_DOUBLE_EQ(f.beatsPerSecond, 0.5);
    EXPECT_DOUBLE_EQ(f.straysPerSecond, 0.2) << "1.1 is 100 ms from 1.0, 9.0 is 500 ms from 8.5";
    // Between the beats at 1.1 and 4.0 the kicks play throughout: 2.9 s. After 4.0 they play
    // until 6.0, pause, and only one comes at 8.5: the gap ends at 6.0 (2.0 s), and the lone kick
    // after the pause runs from 8.5 to the beat at 9.0.
    EXPECT_NEAR(f.longestGapSeconds, 2.9, 1e-9);
    trace.beats = {0.5};
    EXPECT_NEAR(KickFigures::Of(trace, kicks).longestGapSeconds, 5.5, 1e-9)
        << "from the only beat to the last kick before the pause";
}

TEST(BeatTrace, AFileThatIsNotSoundIsAnError) {
    std::string path = ::testing::TempDir() + "/not-audio.mp3";
    std::ofstream(path) << "this is not an mp3";
    EXPECT_THROW(BeatTrace::Run(path, {40, 10, 30, 0}), std::exception);
}

}  // namespace
