#include "engine/audio/song_analysis.h"

#include <aubio/aubio.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <span>

#include "engine/audio/audio_clip_reader.h"
#include "engine/audio/low_band_meter.h"

namespace stage {
namespace {

// The tracker hears the song at half its rate (the average of each pair of samples: the beat
// lives in onsets far below 12 kHz), which halves its cost, with aubio's default window and
// hop in time: a hop of about 11 ms, a third of a video frame. The low-band meter reads the
// full rate.
constexpr int kTrackerStep = 2;
constexpr uint_t kWindow = 512;
constexpr uint_t kHop = 256;
constexpr std::int64_t kReadFrames = 8192;

// Around each tracked beat the low band is read in short windows, a step apart, from kReach
// before the beat to kReach + kTail after it. The tracker keeps a steady grid and drifts from
// the kicks by up to a hop or two; the beat moves to the nearest rise of the low band through
// half its peak within kReach (where a kick starts), and its strength is the low band's peak
// over the kTail after it (where a kick's low note is loudest).
constexpr std::size_t kMeterWindow = 256;
constexpr std::size_t kMeterSettle = 1024;
constexpr std::int64_t kStep = 128;
constexpr std::int64_t kReach = 3072;
constexpr std::int64_t kTail = 1536;

// The tracker needs a few seconds to lock on, so its first beat comes late; the seconds
// before it take beats at the tracker's opening period, counted back from its first beat and
// each moved onto its kick as the others are. Only the song's first kOpeningSeconds are kept
// for that.
constexpr double kOpeningSeconds = 8;

// Kept mono samples: a power of two that holds the meter's input many times over.
constexpr std::int64_t kHistory = 1 << 16;

std::mutex& AubioSetUp() {
    static std::mutex mutex;
    return mutex;
}

struct TempoDeleter {
    void operator()(aubio_tempo_t* tempo) const {
        std::lock_guard lock(AubioSetUp());
        del_aubio_tempo(tempo);
    }
};
struct VectorDeleter {
    void operator()(fvec_t* vector) const { del_fvec(vector); }
};

// The mono samples of the newest kHistory frames, by absolute frame number.
class MonoHistory {
  public:
    MonoHistory() : samples_(kHistory, 0.0f) {}
    void Push(std::int64_t frame, float value) { samples_[frame & (kHistory - 1)] = value; }
    // Frames [first, first + out.size()); frames before 0 or not yet pushed (end) read 0.
    void Copy(std::int64_t first, std::int64_t end, std::span<float> out) const {
        for (std::size_t i = 0; i < out.size(); ++i) {
            const std::int64_t frame = first + static_cast<std::int64_t>(i);
            out[i] = frame < 0 || frame >= end ? 0.0f : samples_[frame & (kHistory - 1)];
        }
    }

  private:
    std::vector<float> samples_;
};

// Puts beats before the first tracked one, at the period of the first few tracked beats.
template <class Refine>
void BackfillOpening(SongAnalysis& analysis, const std::vector<float>& opening, int rate,
                     std::int64_t scanAfter, const Refine& refine) {
    std::vector<SongBeat>& beats = analysis.beats;
    if (beats.size() < 3) return;
    std::vector<double> intervals;
    for (std::size_t i = 1; i < beats.size() && i <= 4; ++i)
        intervals.push_back(beats[i].seconds - beats[i - 1].seconds);
    std::nth_element(intervals.begin(), intervals.begin() + intervals.size() / 2, intervals.end());
    const double period = intervals[intervals.size() / 2];
    if (!(period > 0)) return;
    auto copy = [&](std::int64_t from, std::span<float> out) {
        for (std::size_t i = 0; i < out.size(); ++i) {
            const std::int64_t frame = from + static_cast<std::int64_t>(i);
            out[i] = frame < 0 || frame >= static_cast<std::int64_t>(opening.size())
                         ? 0.0f
                         : opening[static_cast<std::size_t>(frame)];
        }
    };
    std::vector<SongBeat> before;  // latest first
    double next = beats.front().seconds;
    for (double t = next - period; t > 0; t -= period) {
        const auto frame = static_cast<std::int64_t>(t * rate);
        if (frame + scanAfter > static_cast<std::int64_t>(opening.size())) continue;
        const SongBeat found = refine(frame, copy);
        if (found.seconds >= next - period / 2) continue;  // moved onto the beat after it
        before.push_back(found);
        next = found.seconds;
    }
    beats.insert(beats.begin(), before.rbegin(), before.rend());
}

}  // namespace

SongAnalysis AnalyseSong(const AudioClip& clip, AsyncOperation* operation) {
    const int rate = clip.frequency();
    const int channels = clip.channels();
    std::unique_ptr<aubio_tempo_t, TempoDeleter> tempo;
    {
        std::lock_guard lock(AubioSetUp());
        tempo.reset(
            new_aubio_tempo("default", kWindow, kHop, static_cast<uint_t>(rate / kTrackerStep)));
    }
    if (!tempo)
        throw std::runtime_error(clip.name() + ": the beat tracker cannot work at " +
                                 std::to_string(rate) + " Hz");
    std::unique_ptr<fvec_t, VectorDeleter> hop(new_fvec(kHop));
    std::unique_ptr<fvec_t, VectorDeleter> beat(new_fvec(1));

    LowBandMeterSettings meterSettings;
    meterSettings.sampleRate = rate;
    meterSettings.windowFrames = kMeterWindow;
    meterSettings.settleFrames = kMeterSettle;
    const LowBandMeter meter(meterSettings);
    std::vector<float> meterInput(meter.inputFrames());
    // The newest frame a beat's scan reads, counted from the beat.
    const std::int64_t scanAfter = kReach + kTail + static_cast<std::int64_t>(kMeterWindow);

    SongAnalysis analysis;
    analysis.seconds = clip.length();
    MonoHistory history;
    std::deque<std::int64_t> unmeasured;  // beat frames whose scan is not all read yet
    std::vector<float> levels;
    // The beat near `beatFrame` moved onto the rise of its kick, with its strength; `copy(first,
    // out)` fills `out` with the mono samples from frame `first` on.
    auto refine = [&](std::int64_t beatFrame, const auto& copy) -> SongBeat {
        levels.clear();
        const std::int64_t first = beatFrame - kReach;
        for (std::int64_t start = first; start <= beatFrame + kReach + kTail; start += kStep) {
            copy(start - static_cast<std::int64_t>(kMeterSettle), std::span<float>(meterInput));
            levels.push_back(meter.Measure(meterInput));
        }
        const float half = *std::max_element(levels.begin(), levels.end()) / 2;
        std::size_t at = static_cast<std::size_t>(kReach / kStep);
        std::int64_t nearest = kReach + 1;
        for (std::size_t i = 1; i <= static_cast<std::size_t>(2 * kReach / kStep); ++i) {
            if (!(levels[i - 1] < half && levels[i] >= half)) continue;
            const std::int64_t distance = std::abs(static_cast<std::int64_t>(i) * kStep - kReach);
            if (distance < nearest) {
                nearest = distance;
                at = i;
            }
        }
        const auto tailEnd =
            std::min(levels.size(), at + static_cast<std::size_t>(kTail / kStep) + 1);
        const float strength =
            *std::max_element(levels.begin() + static_cast<std::ptrdiff_t>(at),
                              levels.begin() + static_cast<std::ptrdiff_t>(tailEnd));
        const std::int64_t frame =
            std::max<std::int64_t>(first + static_cast<std::int64_t>(at) * kStep, 0);
        return {static_cast<double>(frame) / rate, strength};
    };
    auto measure = [&](std::int64_t beatFrame, std::int64_t end) {
        const SongBeat found = refine(beatFrame, [&](std::int64_t from, std::span<float> out) {
            history.Copy(from, end, out);
        });
        // Two tracked beats on one kick (the tracker catching up) are one beat.
        if (!analysis.beats.empty() && found.seconds <= analysis.beats.back().seconds) return;
        analysis.beats.push_back(found);
    };
    // The song's first seconds, kept for the beats before the tracker's first.
    std::vector<float> opening;
    const auto openingFrames = static_cast<std::size_t>(kOpeningSeconds * rate);
    opening.reserve(openingFrames);

    AudioClipReader reader;
    std::vector<float> block(static_cast<std::size_t>(kReadFrames * channels));
    std::int64_t frames = 0;
    std::int64_t lastBeat = -1;
    uint_t filled = 0;
    float pair = 0;  // the sum of the samples of this tracker step so far
    const std::int64_t total = std::max<std::int64_t>(clip.samples(), 1);
    while (true) {
        if (operation && operation->cancelRequested()) throw SongAnalysisCancelled();
        const std::int64_t count = reader.Read(clip, block, frames);
        if (count <= 0) break;
        for (std::int64_t f = 0; f < count; ++f) {
            float mono = 0;
            for (int c = 0; c < channels; ++c) mono += block[f * channels + c];
            mono /= static_cast<float>(channels);
            history.Push(frames + f, mono);
            if (opening.size() < openingFrames) opening.push_back(mono);
            pair += mono;
            if ((frames + f + 1) % kTrackerStep != 0) continue;
            hop->data[filled++] = pair / kTrackerStep;
            pair = 0;
            if (filled < kHop) continue;
            filled = 0;
            aubio_tempo_do(tempo.get(), hop.get(), beat.get());
            if (beat->data[0] != 0) {
                // The tracker names the beat's own sample, a little behind the newest one.
                const auto at =
                    static_cast<std::int64_t>(aubio_tempo_get_last(tempo.get())) * kTrackerStep;
                if (at > lastBeat) unmeasured.push_back(lastBeat = at);
            }
        }
        frames += count;
        while (!unmeasured.empty() && unmeasured.front() + scanAfter <= frames) {
            measure(unmeasured.front(), frames);
            unmeasured.pop_front();
        }
        if (operation)
            operation->SetProgress(static_cast<float>(std::min<std::int64_t>(frames, total)) /
                                   total);
    }
    for (std::int64_t at : unmeasured) measure(at, frames);
    BackfillOpening(analysis, opening, rate, scanAfter, refine);
    analysis.tempo = analysis.beats.size() >= 2 ? aubio_tempo_get_bpm(tempo.get()) : 0.0;
    return analysis;
}

}  // namespace stage
