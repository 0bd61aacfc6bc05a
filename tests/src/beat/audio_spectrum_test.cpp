// The sampler: the spectrum of the mixed output kept as before, and the published value, the
// rise of its bass as a share of the song's bass level times the multiplier.
#include <algorithm>
#include <cmath>

#include "beat_fixture.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"

namespace {

std::shared_ptr<stage::AudioClip> Tone(float hz, float amplitude, float seconds) {
    const int rate = 48000;
    std::vector<float> samples(static_cast<std::size_t>(seconds * rate) * 2);
    for (std::size_t i = 0; i < samples.size() / 2; ++i) {
        float v = amplitude * std::sin(2 * 3.14159265f * hz * static_cast<float>(i) / rate);
        samples[2 * i] = samples[2 * i + 1] = v;
    }
    return stage::AudioClip::Create("tone", std::move(samples), 2, rate);
}

class SamplerTest : public BeatTest {
  protected:
    AudioSpectrum& Sampler(float multiplier) {
        auto& sampler = stage::GameObject::Create("AudioSpectrum").AddComponent<AudioSpectrum>();
        sampler.specturmMultipler = multiplier;
        return sampler;
    }
    void Play(const std::shared_ptr<stage::AudioClip>& clip) {
        auto& source = stage::GameObject::Create("music").AddComponent<stage::AudioSource>();
        source.SetClip(clip);
        source.Play();
    }
};

TEST_F(SamplerTest, KeepsTheSpectrumAndPublishesTheBassRiseOnceTimesTheMultiplier) {
    stage::AudioSystem audio(engine);
    auto& sampler = Sampler(40);
    auto bass = Tone(60, 0.5f, 2);
    Play(bass);
    std::vector<float> values;
    for (int i = 0; i < 12; ++i) {
        engine.Step(1.0 / 60);
        values.push_back(AudioSpectrum::spectrumValue);
    }
    ASSERT_EQ(sampler.spectrum().size(), 128u);
    // A 60 Hz sine of amplitude 0.5 sits inside bin 0 (0 to 187.5 Hz), which still reads it.
    EXPECT_GT(sampler.spectrum()[0], 0.1f);
    EXPECT_LT(sampler.spectrum()[0], 1.0f);
    EXPECT_NEAR(sampler.bassLevel(), 0.5f, 0.03f) << "the bass meter reads the sine's height";
    // The tone's start is one rise; from the frame after, a steady tone rises no further.
    int pulses = 0;
    for (float v : values) pulses += v > 4;
    EXPECT_EQ(pulses, 1);
    EXPECT_GT(*std::max_element(values.begin(), values.end()), 0.9f * 40);
    EXPECT_EQ(values.back(), 0.0f);
}

TEST_F(SamplerTest, AHighToneOrSilenceOrAZeroMultiplierPublishesNearZero) {
    stage::AudioSystem audio(engine);
    auto treble = Tone(5000, 0.8f, 2);
    Play(treble);
    auto& sampler = Sampler(40);
    // Its first frames hold the click of its abrupt start, which reaches every band.
    for (int i = 0; i < 3; ++i) Frame(AudioSpectrum::spectrumValue);
    float highest = 0;
    for (int i = 0; i < 10; ++i) {
        Frame(AudioSpectrum::spectrumValue);
        highest = std::max(highest, AudioSpectrum::spectrumValue.value());
    }
    EXPECT_LT(highest, 0.5f) << "a steady treble tone does not reach the bass";
    sampler.specturmMultipler = 0;
    auto bass = Tone(60, 0.5f, 2);
    Play(bass);
    for (int i = 0; i < 5; ++i) {
        Frame(AudioSpectrum::spectrumValue);
        EXPECT_EQ(AudioSpectrum::spectrumValue, 0.0f);
    }
}

TEST_F(SamplerTest, WithNoAudioOutputTheSpectrumIsSilence) {
    Sampler(40);
    AudioSpectrum::spectrumValue = 25;
    engine.Step(1.0 / 60);
    EXPECT_EQ(AudioSpectrum::spectrumValue, 0.0f);
}

}  // namespace
