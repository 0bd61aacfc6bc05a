#include "src/beat/audio_spectrum.h"

#include <algorithm>

#include "engine/audio/audio_system.h"

STAGE_REGISTER(AudioSpectrum) {
    type.Field("specturmMultipler", &AudioSpectrum::specturmMultipler);
}

void AudioSpectrum::Start() {
    m_AudioSpectrum.assign(kBins, 0.0f);
}

void AudioSpectrum::Update() {
    if (m_AudioSpectrum.empty()) return;
    if (stage::AudioSystem* audio = stage::AudioSystem::Current()) {
        audio->GetSpectrumData(m_AudioSpectrum, 0, stage::FftWindow::Hamming);
    } else {
        // Without an audio output nothing is heard: the spectrum of silence.
        std::fill(m_AudioSpectrum.begin(), m_AudioSpectrum.end(), 0.0f);
    }
    spectrumValue = m_AudioSpectrum[0] * specturmMultipler;
}
