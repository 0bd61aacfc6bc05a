#include "src/beat/beat_trace.h"

#include <cmath>

#include "engine/audio/audio_decoder.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/core/stage.h"
#include "src/beat/audio_spectrum.h"
#include "src/beat/sound_syncer.h"

namespace {

// A beat source with the default settings that only notes its beats.
class BeatProbe final : public SoundSyncer {
  public:
    bool beatThisFrame = false;
    void OnBeat() override {
        SoundSyncer::OnBeat();
        beatThisFrame = true;
    }
};

}  // namespace

BeatTrace BeatTrace::Run(const std::string& path, const BeatTraceOptions& options) {
    std::shared_ptr<stage::AudioClip> clip = stage::AudioDecoder::DecodeFile(path);

    const double frameTime = 1.0 / options.fps;
    stage::Engine engine(std::make_unique<stage::FixedClock>(frameTime), stage::EngineOptions{1});
    stage::AudioSystem audio(engine, {stage::AudioOutputKind::Offline});
    float previousValue = AudioSpectrum::spectrumValue;

    auto& sampler = stage::GameObject::Create("AudioSpectrum").AddComponent<AudioSpectrum>();
    sampler.specturmMultipler = options.multiplier;
    auto& probe = stage::GameObject::Create("BeatProbe").AddComponent<BeatProbe>();
    probe.bias = options.bias;
    auto& music = stage::GameObject::Create("Music").AddComponent<stage::AudioSource>();
    music.SetClip(clip);
    music.Play();

    BeatTrace trace;
    trace.songSeconds = clip->length();
    double seconds = options.maxSeconds > 0 ? std::min(options.maxSeconds, trace.songSeconds)
                                            : trace.songSeconds;
    auto frames = static_cast<std::int64_t>(std::ceil(seconds * options.fps));
    trace.frames.reserve(static_cast<std::size_t>(frames));
    for (std::int64_t i = 0; i < frames; ++i) {
        probe.beatThisFrame = false;
        engine.RunFrame();
        BeatTraceFrame frame{static_cast<double>(i) * frameTime, AudioSpectrum::spectrumValue,
                             probe.beatThisFrame};
        if (frame.beat) trace.beats.push_back(frame.t);
        trace.frames.push_back(frame);
    }
    // The published value is process-wide; a tool run must not leave its own behind.
    AudioSpectrum::spectrumValue = previousValue;
    return trace;
}
