/*
 * Builds clips from computed samples and runs an engine with an audio system for the tests that
 * derive from the fixture. Clips are interleaved stereo at 48000 Hz, so frame f occupies samples
 * 2f and 2f + 1. The audio system is attached once the engine exists and is torn down before it,
 * after the scene's objects. Tests make a source, start it themselves and then step frames.
 */
#include "tests/engine/audio/audio_fixture.h"

#include <cmath>
#include <numbers>

namespace audiotest {

std::shared_ptr<stage::AudioClip> RampClip(std::int64_t frames, std::string name) {
    std::vector<float> samples(static_cast<std::size_t>(frames) * 2);
    for (std::int64_t f = 0; f < frames; ++f) {
        // Counting from f + 1 keeps frame 0 distinct from silence.
        samples[static_cast<std::size_t>(f * 2)] = static_cast<float>(f + 1) / 1e6f;
        samples[static_cast<std::size_t>(f * 2 + 1)] = -static_cast<float>(f + 1) / 1e6f;
    }
    return stage::AudioClip::Create(std::move(name), std::move(samples), 2, 48000);
}

std::shared_ptr<stage::AudioClip> ToneClip(double hz, float amplitude, double seconds,
                                           bool leftOnly) {
    // The cast drops a partial frame; 0.5 s gives 24000 frames.
    const auto frames = static_cast<std::size_t>(seconds * 48000);
    std::vector<float> samples(frames * 2);
    for (std::size_t f = 0; f < frames; ++f) {
        const auto v = static_cast<float>(
            amplitude * std::sin(2 * std::numbers::pi * hz * static_cast<double>(f) / 48000));
        samples[f * 2] = v;
        samples[f * 2 + 1] = leftOnly ? 0.0f : v;
    }
    return stage::AudioClip::Create("tone", std::move(samples), 2, 48000);
}

AudioTest::AudioTest() : engine(std::make_unique<stage::FixedClock>(kFrame)) {
    audio.emplace(engine);
}

AudioTest::~AudioTest() {
    // Objects first, while the audio system still exists; then the audio system.
    engine.scenes().activeScene().DestroyAll();
    audio.reset();
}

void AudioTest::Frames(int count) {
    for (int i = 0; i < count; ++i) engine.Step(kFrame);
}

stage::AudioSource& AudioTest::Source(const std::shared_ptr<stage::AudioClip>& clip,
                                      std::string name) {
    auto& object = stage::GameObject::Create(std::move(name));
    auto& source = object.AddComponent<stage::AudioSource>();
    // Switched off before the clip is assigned, so a test decides when playback starts.
    source.playOnAwake = false;
    source.clip = clip;
    return source;
}

}  // namespace audiotest
