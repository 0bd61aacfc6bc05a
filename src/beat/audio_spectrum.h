// AudioSpectrum — samples the mixed audio output once a frame into one beat value.
//
// `spectrumValue` is class-wide: one value for the whole process, written only by the
// sampler, read by every beat source, kept across scene loads. Each frame the sampler takes
// the magnitude spectrum of the mixed output (channel 0, Hamming window, 128 bins from 0 Hz to
// half the sample rate) into spectrum(), measures the height of the bass below 150 Hz over the
// newest 21 ms (stage::LowBandMeter), and publishes
//
//     spectrumValue = BassRise (how far the bass rose above what was just heard, as a share
//                     of the song's own bass level) × specturmMultipler
//
// so a kick gives a pulse one frame wide and the same height in a quiet master and a loud one.
// With the scenes' multiplier of 35 a beat source's `bias` B fires on a rise of more than
// B / 35 of the song's bass level: a higher bias, fewer beats; a bias of 35 or more, none (a
// rise is never more than the song's level). See docs/beat-calibration.md.
#pragma once

#include <vector>

#include "engine/audio/audio_settings.h"
#include "engine/audio/low_band_meter.h"
#include "engine/core/stage.h"
#include "src/beat/bass_rise.h"

class AudioSpectrum : public stage::Component {
    STAGE_COMPONENT(AudioSpectrum, stage::Component)

  public:
    static inline stage::PerEngine<float> spectrumValue;

    static constexpr int kBins = 128;
    float specturmMultipler = 0;

    // The last spectrum (empty before the component starts).
    const std::vector<float>& spectrum() const { return m_AudioSpectrum; }
    // The last bass level and the song's level it is measured against.
    float bassLevel() const { return bassLevel_; }
    float songLevel() const { return rise_.songLevel(); }

  protected:
    void Start() override;
    void Update() override;

  private:
    std::vector<float> m_AudioSpectrum;
    stage::LowBandMeter meter_{{.sampleRate = stage::AudioSettings::kOutputSampleRate}};
    std::vector<float> bassInput_;
    BassRise rise_;
    float bassLevel_ = 0;
};
