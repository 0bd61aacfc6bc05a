// The low-band meter: the height of a bass tone whatever phase it is caught in (where bin 0
// of the 128-bin spectrum swings with it), little of anything above the band, and its sizes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <vector>

#include "engine/audio/low_band_meter.h"
#include "engine/audio/spectrum_analyzer.h"

namespace {

using stage::LowBandMeter;

std::vector<float> Sine(double hz, double amplitude, std::size_t count, double phase = 0) {
    std::vector<float> out(count);
    for (std::size_t n = 0; n < count; ++n)
        out[n] = static_cast<float>(
            amplitude *
            std::sin(2 * std::numbers::pi * hz * static_cast<double>(n) / 48000 + phase));
    return out;
}

TEST(LowBandMeter, ReadsTheHeightOfABassToneInEveryPhaseWhereBinZeroSwings) {
    LowBandMeter meter;
    stage::SpectrumAnalyzer analyzer;
    std::vector<float> bins(128);
    float lowestBin = 1e9f, highestBin = 0;
    for (int step = 0; step < 16; ++step) {
        const double phase = step * std::numbers::pi / 8;
        auto samples = Sine(55, 0.5, meter.inputFrames(), phase);
        EXPECT_NEAR(meter.Measure(samples), 0.5f, 0.02f) << "phase step " << step;
        analyzer.Analyze(std::span(samples).last(256), bins, stage::FftWindow::Hamming);
        lowestBin = std::min(lowestBin, bins[0]);
        highestBin = std::max(highestBin, bins[0]);
    }
    EXPECT_GT(highestBin, 3 * lowestBin) << "bin 0 of 256 samples reads the local average";
}

struct ToneCase {
    double hz;
    float lowest;  // share of the amplitude read, at least
    float highest;
};

class LowBandMeterTones : public ::testing::TestWithParam<ToneCase> {};

TEST_P(LowBandMeterTones, PassesTheBandAndStopsWhatLiesAbove) {
    const ToneCase c = GetParam();
    LowBandMeter meter;
    const float read = meter.Measure(Sine(c.hz, 0.8, meter.inputFrames()));
    EXPECT_GE(read, c.lowest * 0.8f) << c.hz << " Hz";
    EXPECT_LE(read, c.highest * 0.8f) << c.hz << " Hz";
}

INSTANTIATE_TEST_SUITE_P(Tones, LowBandMeterTones,
                         ::testing::Values(ToneCase{30, 0.97f, 1.03f}, ToneCase{80, 0.97f, 1.03f},
                                           ToneCase{150, 0.65f, 0.75f},  // −3 dB at the cutoff
                                           ToneCase{300, 0.0f, 0.08f},   // −24 dB an octave up
                                           ToneCase{1000, 0.0f, 0.002f},
                                           ToneCase{3000, 0.0f, 0.002f},  // folds onto 0 Hz
                                           ToneCase{9000, 0.0f, 0.002f}));

TEST(LowBandMeter, SilenceReadsZeroAndTheSizesAreChecked) {
    LowBandMeter meter;
    EXPECT_EQ(meter.inputFrames(), 2048u);
    EXPECT_EQ(meter.Measure(std::vector<float>(2048, 0.0f)), 0.0f);
    EXPECT_THROW(meter.Measure(std::vector<float>(2047, 0.0f)), std::invalid_argument);
    EXPECT_THROW(LowBandMeter({.cutoffHz = 0}), std::invalid_argument);
    EXPECT_THROW(LowBandMeter({.cutoffHz = 2000}), std::invalid_argument);
    EXPECT_THROW(LowBandMeter({.windowFrames = 100}), std::invalid_argument);
    EXPECT_THROW(LowBandMeter({.settleFrames = 0}), std::invalid_argument);
}

TEST(LowBandMeter, OnlyTheNewestWindowCounts) {
    LowBandMeter meter;
    // A loud tone that ended 10 ms before the window, then silence: only the filter's ring.
    auto samples = Sine(55, 0.8, meter.inputFrames());
    std::fill(samples.begin() + 1024 - 480, samples.end(), 0.0f);
    EXPECT_LT(meter.Measure(samples), 0.08f);
    // And a tone that starts 5 ms before the end is already read at half its height or more.
    samples.assign(meter.inputFrames(), 0.0f);
    auto late = Sine(55, 0.8, 240);
    std::copy(late.begin(), late.end(), samples.end() - 240);
    EXPECT_GT(meter.Measure(samples), 0.4f);
}

}  // namespace
