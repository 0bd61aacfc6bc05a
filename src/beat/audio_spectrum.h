// AudioSpectrum — samples the mixed audio output once a frame into one loudness value.
//
// `spectrumValue` is class-wide: one value for the whole process, written only by the
// sampler, read by every beat source, kept across scene loads. Each frame the sampler takes
// the magnitude spectrum of the mixed output (channel 0, Hamming window, 128 bins from 0 Hz to
// half the sample rate) and publishes bin 0 × `specturmMultipler`.
#pragma once

#include <vector>

#include "engine/core/stage.h"

class AudioSpectrum : public stage::Component {
    STAGE_COMPONENT(AudioSpectrum, stage::Component)

  public:
    static inline float spectrumValue = 0;

    static constexpr int kBins = 128;
    float specturmMultipler = 0;

  protected:
    void Start() override;
    void Update() override;

  private:
    std::vector<float> m_AudioSpectrum;
};
