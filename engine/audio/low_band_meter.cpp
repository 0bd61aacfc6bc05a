/*
 * Designs a two-section low-pass filter once, in the constructor, and runs it over each buffer
 * handed to Measure. Measure first shrinks the buffer to one average per group of 16 samples,
 * filters those averages, and keeps the largest magnitude found after the settling part. The
 * filter therefore runs at the group rate, and the constructor designs it for that rate.
 */
#include "engine/audio/low_band_meter.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

namespace stage {

namespace {

bool PositiveMultipleOfGroup(std::size_t frames) {
    return frames > 0 && frames % LowBandMeter::kGroup == 0;
}

}  // namespace

LowBandMeter::LowBandMeter(LowBandMeterSettings settings) : settings_(settings) {
    const double rate = static_cast<double>(settings_.sampleRate) / kGroup;
    // The cutoff test is negated so that a NaN fails it too. At 48 kHz the group rate is 3000 Hz,
    // so the cutoff must stay below 1500, where the tangent below would blow up.
    if (settings_.sampleRate <= 0 || !(settings_.cutoffHz > 0) || settings_.cutoffHz >= rate / 2) {
        throw std::invalid_argument(
            "low band meter: a cutoff of " + std::to_string(settings_.cutoffHz) + " Hz at " +
            std::to_string(settings_.sampleRate) + " Hz is outside the band it can measure");
    }
    if (!PositiveMultipleOfGroup(settings_.windowFrames) ||
        !PositiveMultipleOfGroup(settings_.settleFrames)) {
        throw std::invalid_argument(
            "low band meter: window and settle lengths must be positive "
            "multiples of 16 samples");
    }
    // A fourth-order Butterworth low-pass as two bilinear-transformed sections, with the
    // pole pairs at 22.5 and 67.5 degrees from the imaginary axis (Q 0.541 and 1.307).
    const double k = std::tan(std::numbers::pi * settings_.cutoffHz / rate);
    const double qs[] = {0.54119610, 1.30656296};
    for (std::size_t i = 0; i < sections_.size(); ++i) {
        const double norm = 1.0 / (1.0 + k / qs[i] + k * k);
        Section& s = sections_[i];
        // The b terms add up to 1 + a1 + a2, so a steady input passes through each section
        // unchanged.
        s.b0 = k * k * norm;
        s.b1 = 2.0 * s.b0;
        s.b2 = s.b0;
        s.a1 = 2.0 * (k * k - 1.0) * norm;
        s.a2 = (1.0 - k / qs[i] + k * k) * norm;
    }
}

float LowBandMeter::Measure(std::span<const float> samples) const {
    if (samples.size() != inputFrames()) {
        throw std::invalid_argument("low band meter: " + std::to_string(samples.size()) +
                                    " samples given, " + std::to_string(inputFrames()) +
                                    " are needed");
    }
    const std::size_t groups = samples.size() / kGroup;
    const std::size_t firstMeasured = settings_.settleFrames / kGroup;
    // The filter memory starts at zero on every call, so a result does not depend on earlier
    // buffers; the settling groups, 64 of 128 by default, absorb the start-up transient.
    double z[2][2] = {};
    double peak = 0;
    for (std::size_t g = 0; g < groups; ++g) {
        float sum = 0;
        const float* group = samples.data() + g * kGroup;
        for (std::size_t n = 0; n < kGroup; ++n) sum += group[n];
        double x = static_cast<double>(sum) / kGroup;
        for (std::size_t i = 0; i < sections_.size(); ++i) {
            const Section& s = sections_[i];
            const double y = s.b0 * x + z[i][0];
            // Must run before the next line, as it reads the z[i][1] left by the previous group.
            z[i][0] = s.b1 * x - s.a1 * y + z[i][1];
            z[i][1] = s.b2 * x - s.a2 * y;
            x = y;
        }
        if (g >= firstMeasured) peak = std::max(peak, std::abs(x));
    }
    return static_cast<float>(peak);
}

}  // namespace stage
