/*
 * Turns the published loudness into beats and supplies the moves that effects play on them.
 * OnUpdate calls the virtual OnBeat, which raises m_IsBeat; a finished move lowers it again, and
 * effects use the flag to hold off their rest easing.
 */
#include "src/beat/sound_syncer.h"

#include <algorithm>

#include "src/beat/audio_spectrum.h"

STAGE_REGISTER(SoundSyncer) {
    type.Field("bias", &SoundSyncer::bias)
        .Field("timeStep", &SoundSyncer::timeStep)
        .Field("timeToBeat", &SoundSyncer::timeToBeat)
        .Field("TotalTimeT", &SoundSyncer::TotalTimeT);
}

void SoundSyncer::OnBeat() {
    m_Timer = 0;
    m_IsBeat = true;
}

void SoundSyncer::OnUpdate() {
    m_PreviousAudioValue = m_AudioValue;
    m_AudioValue = AudioSpectrum::spectrumValue;
    // Comparisons with NaN are false, so a NaN never beats. OnBeat zeroes the timer, so at
    // most one of the two tests fires in a frame.
    if (m_PreviousAudioValue > bias && m_AudioValue <= bias && m_Timer > timeStep) OnBeat();
    if (m_PreviousAudioValue <= bias && m_AudioValue > bias && m_Timer > timeStep) OnBeat();
    // Added after the tests, so a beat frame of 0.016 s leaves the timer at 0.016, already past
    // the default timeStep of 0.005.
    m_Timer += stage::Time::deltaTime();
}

void SoundSyncer::ReplaceMove(stage::Task move) {
    // A stopped move never reaches its own clearing of m_IsBeat; that falls to the new move.
    StopTask(move_);
    move_ = StartTask(std::move(move));
}

float SoundSyncer::RestStep(float rate) {
    // At rate 7 a 0.02 s frame gives 0.14; the clamp keeps long frames from overshooting rest.
    return std::clamp(rate * stage::Time::deltaTime(), 0.0f, 1.0f);
}

stage::Task SoundSyncer::FloatMove(float target, std::function<float()> read,
                                   std::function<void(float)> write) {
    const float start = read();
    float running = start;
    float elapsed = 0;
    for (;;) {
        if (running == target) {
            m_IsBeat = false;
            co_return;
        }
        // With timeToBeat 0.025 and 0.01 s frames, t runs 0, 0.4, 0.8, 1.
        float t = std::clamp(elapsed / timeToBeat, 0.0f, 1.0f);
        running = start + (target - start) * t;
        elapsed += stage::Time::deltaTime();
        write(running);
        co_await stage::NextFrame{};
    }
}

stage::Task SoundSyncer::VectorMove(stage::Vector3 target, std::function<stage::Vector3()> read,
                                    std::function<void(stage::Vector3)> write) {
    const stage::Vector3 start = read();
    stage::Vector3 running = start;
    float elapsed = 0;
    for (;;) {
        stage::Vector3 d = running - target;
        // The tolerance corresponds to a distance of 0.00001.
        if (stage::Vector3::Dot(d, d) < 1e-10f) {
            m_IsBeat = false;
            co_return;
        }
        float t = std::clamp(elapsed / timeToBeat, 0.0f, 1.0f);
        running = start + (target - start) * t;
        elapsed += stage::Time::deltaTime();
        write(running);
        co_await stage::NextFrame{};
    }
}
