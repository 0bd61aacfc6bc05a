#include "src/beat/audio_spectrum.h"

#include <algorithm>

#include "engine/audio/audio_system.h"

STAGE_REGISTER(AudioSpectrum) {
    type.Field("specturmMultipler", &AudioSpectrum::specturmMultipler);
}

void AudioSpectrum::Start() {
    m_AudioSpectrum.assign(kBins, 0.0f);
    bassInput_.assign(meter_.inputFrames(), 0.0f);
}

void AudioSpectrum::Update() {
    if (m_AudioSpectrum.empty()) return;
    if (stage::AudioSystem* audio = stage::AudioSystem::Current()) {
        audio->GetSpectrumData(m_AudioSpectrum, 0, stage::FftWindow::Hamming);
        audio->GetOutputData(bassInput_, 0);
        bassLevel_ = meter_.Measure(bassInput_);
    } else {
        // Without an audio output nothing is heard: the spectrum of silence.
        std::fill(m_AudioSpectrum.begin(), m_AudioSpectrum.end(), 0.0f);
        bassLevel_ = 0;
    }
    // Sound runs on real time, so the levels fall back on it too, even while the game pauses.
    spectrumValue = rise_.Next(bassLevel_, stage::Time::unscaledDeltaTime()) * specturmMultipler;
}
