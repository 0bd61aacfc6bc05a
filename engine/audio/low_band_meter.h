// stage — the level of the low band of a run of samples: how loud the bass is right now.
//
// The meter averages the samples in groups of 16 (48 kHz becomes 3 kHz; a group's average has
// a null at every multiple of 3 kHz, exactly where sound would fold back into the low band),
// runs the averages through a fourth-order Butterworth low-pass at `cutoffHz`, and reads the
// largest magnitude of the filtered signal over the newest `windowFrames` samples. The
// samples before that window only settle the filter.
//
// Scale: a sine of amplitude A well inside the band reads A, whatever the phase it is caught
// in, as long as the window holds half a cycle of it (1024 samples at 48 kHz hold half a cycle
// of anything above 24 Hz). That is the point of the meter: bin 0 of a short spectrum reads the
// local average of a low sine and swings with its phase, this reads its height. Silence reads
// 0. The filter's group delay at low frequencies is about 3 ms.
//
// Measure() allocates nothing; one meter may be used by one thread at a time.
#pragma once

#include <array>
#include <cstddef>
#include <span>

namespace stage {

struct LowBandMeterSettings {
    int sampleRate = 48000;
    float cutoffHz = 150;
    std::size_t windowFrames = 1024;  // the newest samples whose peak is read
    std::size_t settleFrames = 1024;  // older samples that settle the filter first
};

class LowBandMeter {
  public:
    static constexpr std::size_t kGroup = 16;

    // Throws std::invalid_argument for a cutoff outside (0, rate / 32) or window and settle
    // lengths that are not positive multiples of 16.
    explicit LowBandMeter(LowBandMeterSettings settings = {});

    // The number of samples Measure() takes: settle plus window.
    std::size_t inputFrames() const { return settings_.settleFrames + settings_.windowFrames; }
    const LowBandMeterSettings& settings() const { return settings_; }

    // `samples` holds exactly inputFrames() samples of one channel, oldest first; throws
    // std::invalid_argument otherwise.
    float Measure(std::span<const float> samples) const;

  private:
    // One second-order section, direct form II transposed.
    struct Section {
        double b0, b1, b2, a1, a2;
    };
    LowBandMeterSettings settings_;
    std::array<Section, 2> sections_{};
};

}  // namespace stage
