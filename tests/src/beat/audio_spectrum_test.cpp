// The sampler: bin 0 of the mixed output, scaled, published for every beat source.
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

TEST_F(SamplerTest, PublishesBinZeroOfTheMixedOutputTimesTheMultiplier) {
    stage::AudioSystem audio(engine);
    auto bass = Tone(60, 0.5f, 2);
    Play(bass);
    Sampler(40);
    for (int i = 0; i < 10; ++i) Frame(AudioSpectrum::spectrumValue);
    // A 60 Hz sine of amplitude 0.5 sits inside bin 0 (0 to 187.5 Hz): several tenths, times 40.
    EXPECT_GT(AudioSpectrum::spectrumValue, 4.0f);
    EXPECT_LT(AudioSpectrum::spectrumValue, 40.0f);
}

TEST_F(SamplerTest, AHighToneOrSilenceOrAZeroMultiplierPublishesNearZero) {
    stage::AudioSystem audio(engine);
    Play(Tone(5000, 0.8f, 2));
    auto& sampler = Sampler(40);
    for (int i = 0; i < 10; ++i) Frame(AudioSpectrum::spectrumValue);
    EXPECT_LT(AudioSpectrum::spectrumValue, 0.5f) << "treble does not reach the bass bin";
    sampler.specturmMultipler = 0;
    Play(Tone(60, 0.5f, 2));
    for (int i = 0; i < 5; ++i) Frame(AudioSpectrum::spectrumValue);
    EXPECT_EQ(AudioSpectrum::spectrumValue, 0.0f);
}

TEST_F(SamplerTest, WithNoAudioOutputTheSpectrumIsSilence) {
    Sampler(40);
    AudioSpectrum::spectrumValue = 25;
    engine.Step(1.0 / 60);
    EXPECT_EQ(AudioSpectrum::spectrumValue, 0.0f);
}

}  // namespace
