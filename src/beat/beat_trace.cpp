#include "src/beat/beat_trace.h"

#include <algorithm>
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

// The distance from `t` to the nearest of the sorted `times` (infinity when there are none).
double NearestDistance(const std::vector<double>& times, double t) {
    auto i = std::lower_bound(times.begin(), times.end(), t);
    double best = INFINITY;
    if (i != times.end()) best = *i - t;
    if (i != times.begin()) best = std::min(best, t - *std::prev(i));
    return best;
}

}  // namespace

BeatTrace BeatTrace::Run(const std::string& path, const BeatTraceOptions& options) {
    return Run(stage::AudioDecoder::OpenFile(path), options);
}

BeatTrace BeatTrace::Run(std::shared_ptr<stage::AudioClip> clip, const BeatTraceOptions& options) {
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
    trace.fps = options.fps;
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

KickFigures KickFigures::Of(const BeatTrace& trace, std::vector<double> kicks) {
    KickFigures out;
    const double seconds = trace.seconds();
    std::sort(kicks.begin(), kicks.end());
    // Frame times are multiples of 1/fps; the small extra keeps a beat exactly two frames
    // away inside despite rounding.
    const double tolerance = 2.0 / trace.fps + 1e-6;
    std::vector<double> heard;
    for (double k : kicks)
        if (k >= 0 && k <= seconds) heard.push_back(k);
    out.kicks = static_cast<int>(heard.size());
    for (double k : heard)
        if (NearestDistance(trace.beats, k) <= tolerance) ++out.caught;
    out.caughtShare = heard.empty() ? 0 : static_cast<double>(out.caught) / out.kicks;
    int strays = 0;
    for (double b : trace.beats)
        if (NearestDistance(heard, b) > tolerance) ++strays;
    if (seconds > 0) {
        out.beatsPerSecond = static_cast<double>(trace.beats.size()) / seconds;
        out.straysPerSecond = strays / seconds;
    }
    // Walk the kicks between consecutive beats (and the trace's start and end). A gap runs
    // from the beat before to the beat after, cut short at every pause in the kicks.
    std::vector<double> bounds{0.0};
    bounds.insert(bounds.end(), trace.beats.begin(), trace.beats.end());
    bounds.push_back(seconds);
    auto kick = heard.begin();
    for (std::size_t i = 0; i + 1 < bounds.size(); ++i) {
        double runStart = bounds[i];
        double previous = bounds[i];
        for (; kick != heard.end() && *kick < bounds[i + 1]; ++kick) {
            if (*kick - previous > kKickPauseSeconds) {
                out.longestGapSeconds = std::max(out.longestGapSeconds, previous - runStart);
                runStart = *kick;
            }
            previous = *kick;
        }
        const double end = bounds[i + 1] - previous > kKickPauseSeconds ? previous : bounds[i + 1];
        out.longestGapSeconds = std::max(out.longestGapSeconds, end - runStart);
    }
    return out;
}
