#include "tests/src/beat/kick_songs.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <stdexcept>

namespace kicksongs {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// A drum kick: a sine gliding from `high` down to `low` Hz, decaying with `decay` seconds,
// over a 3 ms click. Starts at phase 0 at `t0`; `choke` cuts it off (an 808 is monophonic: the
// next kick ends the previous one).
struct Kick {
    double level = 0.7;
    double high = 120;
    double low = 52;
    double glide = 0.03;
    double decay = 0.09;
};

// A bass or piano note: a few harmonics of `hz`, rising over `attack` seconds, held for
// `length` seconds, then released over `release` seconds; `pluck` makes it decay while held.
struct Note {
    double hz = 55;
    double level = 0.3;
    double attack = 0.008;
    double length = 0.2;
    double release = 0.03;
    double pluck = 0;  // decay time constant while held, 0 for none
    double brightness = 0.3;
};

class Mixer {
  public:
    explicit Mixer(double seconds)
        : mix_(static_cast<std::size_t>(seconds * kSampleRate), 0.0), seconds_(seconds) {}

    double seconds() const { return seconds_; }
    std::size_t size() const { return mix_.size(); }

    void AddKick(double t0, const Kick& kick, double choke = INFINITY) {
        const double end = std::min({t0 + 8 * kick.decay, choke, seconds_});
        double phase = 0;
        for (std::size_t n = Index(t0); n < Index(end); ++n) {
            const double t = static_cast<double>(n) / kSampleRate - t0;
            const double hz = kick.low + (kick.high - kick.low) * std::exp(-t / kick.glide);
            // A 2 ms fade where a choke cuts the kick, so the cut does not click.
            const double fade = std::clamp((end - t0 - t) / 0.002, 0.0, 1.0);
            double v = std::exp(-t / kick.decay) * std::sin(phase) * fade;
            if (t < 0.003) v += 0.25 * std::exp(-t / 0.001) * std::sin(kTwoPi * 3000 * t);
            mix_[n] += kick.level * v;
            phase += kTwoPi * hz / kSampleRate;
        }
    }

    void AddNote(double t0, const Note& note) {
        const double end = std::min(t0 + note.length + note.release, seconds_);
        for (std::size_t n = Index(t0); n < Index(end); ++n) {
            const double t = static_cast<double>(n) / kSampleRate - t0;
            double envelope = std::min(1.0, t / note.attack);
            if (note.pluck > 0) envelope *= std::exp(-t / note.pluck);
            if (t > note.length) envelope *= std::max(0.0, 1.0 - (t - note.length) / note.release);
            const double w = kTwoPi * note.hz * t;
            const double v =
                std::sin(w) + note.brightness * (std::sin(2 * w) / 2 + std::sin(3 * w) / 3);
            mix_[n] += note.level * envelope * v / (1 + note.brightness * 0.8);
        }
    }

    // A noise burst through a first-order high-pass (hats), or with a tone under it (snares).
    void AddNoise(double t0, double level, double decay, double toneHz = 0) {
        const double end = std::min(t0 + 6 * decay, seconds_);
        double previousIn = 0, previousOut = 0;
        for (std::size_t n = Index(t0); n < Index(end); ++n) {
            const double t = static_cast<double>(n) / kSampleRate - t0;
            const double in = noise_(random_);
            const double out = 0.9 * (previousOut + in - previousIn);
            previousIn = in;
            previousOut = out;
            double v = out;
            if (toneHz > 0) v = 0.6 * out + 0.6 * std::sin(kTwoPi * toneHz * t);
            mix_[n] += level * std::exp(-t / decay) * v;
        }
    }

    // A quiet A-minor pad near 300 Hz that swells slowly, so it never starts with a click.
    void AddPad(double level) {
        const double notes[] = {220.0, 261.63, 329.63};
        for (std::size_t n = 0; n < mix_.size(); ++n) {
            const double t = static_cast<double>(n) / kSampleRate;
            const double swell = 0.75 + 0.25 * std::sin(kTwoPi * 0.25 * t);
            const double fade = std::min({1.0, t / 0.5, (seconds_ - t) / 0.5});
            double sum = 0;
            for (double f : notes) sum += std::sin(kTwoPi * f * t);
            mix_[n] += level * swell * fade * sum / 3.0;
        }
    }

    // Multiplies everything from `from` to `to` by gain(t − from): a side-chain duck.
    template <class Gain>
    void Duck(double from, double to, Gain gain) {
        for (std::size_t n = Index(from); n < Index(std::min(to, seconds_)); ++n)
            mix_[n] *= gain(static_cast<double>(n) / kSampleRate - from);
    }

    double Uniform(double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(random_);
    }

    // The mastering: a gain, and for a loud master a soft limiter that flattens the peaks.
    std::vector<float> Master(double gain, double drive) const {
        std::vector<float> out(mix_.size());
        for (std::size_t n = 0; n < mix_.size(); ++n) {
            double v = mix_[n] * gain;
            if (drive > 0) v = std::tanh(drive * v) / std::tanh(drive);
            out[n] = static_cast<float>(std::clamp(v, -1.0, 1.0));
        }
        return out;
    }

    // Adds `other` (a separate bus, for a side-chained bass) into this mix.
    void Add(const Mixer& other) {
        for (std::size_t n = 0; n < mix_.size(); ++n) mix_[n] += other.mix_[n];
    }

  private:
    std::size_t Index(double t) const {
        return std::min(mix_.size(), static_cast<std::size_t>(std::max(0.0, t) * kSampleRate));
    }

    std::vector<double> mix_;
    double seconds_;
    std::mt19937 random_{20240601};
    std::uniform_real_distribution<double> noise_{-1.0, 1.0};
};

// Kick times from a one-bar pattern (beats from the bar's start), from 0.5 s on, leaving the
// last kick room to ring.
std::vector<double> Pattern(double bpm, std::initializer_list<double> beats, double seconds,
                            double ring) {
    std::vector<double> times;
    const double beat = 60.0 / bpm;
    for (int bar = 0;; ++bar) {
        for (double b : beats) {
            const double t = 0.5 + (bar * 4 + b) * beat;
            if (t + ring > seconds) return times;
            times.push_back(t);
        }
    }
}

// Hats on every `step` beats between 0.5 s and the end.
void Hats(Mixer& mix, double bpm, double step, double level, double offset = 0) {
    const double beat = 60.0 / bpm;
    for (double t = 0.5 + offset * beat; t < mix.seconds() - 0.1; t += step * beat)
        mix.AddNoise(t, level * mix.Uniform(0.8, 1.0), 0.012);
}

void Snares(Mixer& mix, double bpm, std::initializer_list<double> beats, double level) {
    const double beat = 60.0 / bpm;
    for (int bar = 0;; ++bar) {
        for (double b : beats) {
            const double t = 0.5 + (bar * 4 + b) * beat;
            if (t > mix.seconds() - 0.3) return;
            mix.AddNoise(t, level, 0.05, 190);
        }
    }
}

// Four on the floor at 124 BPM with a bass note on every eighth: under each kick and between.
KickSong House(double seconds) {
    const double bpm = 124, beat = 60 / bpm;
    Mixer mix(seconds);
    KickSong song{"house", {}, Pattern(bpm, {0, 1, 2, 3}, seconds, 0.4)};
    mix.AddPad(0.06);
    Hats(mix, bpm, 1, 0.08, 0.5);
    const double roots[] = {55.0, 55.0, 65.41, 49.0};
    for (double t = 0.5; t < seconds - 0.3; t += beat / 2) {
        const int bar = static_cast<int>((t - 0.5) / (4 * beat));
        mix.AddNote(t, {.hz = roots[bar % 4],
                        .level = 0.28,
                        .attack = 0.01,
                        .length = beat / 2 - 0.04,
                        .release = 0.03,
                        .brightness = 0.5});
    }
    for (double k : song.kicks) mix.AddKick(k, {.level = 0.6 * mix.Uniform(0.9, 1.0)});
    song.samples = mix.Master(1.0, 0);
    return song;
}

// Boom-bap at 88 BPM: long 808 sub kicks, each cut off by the next, under snares and hats.
KickSong HipHop(double seconds) {
    const double bpm = 88;
    Mixer mix(seconds);
    KickSong song{"hiphop", {}, Pattern(bpm, {0, 1.75, 2.5}, seconds, 1.0)};
    mix.AddPad(0.05);
    Hats(mix, bpm, 0.5, 0.06);
    Snares(mix, bpm, {1, 3}, 0.25);
    for (std::size_t i = 0; i < song.kicks.size(); ++i) {
        const double choke = i + 1 < song.kicks.size() ? song.kicks[i + 1] : INFINITY;
        mix.AddKick(song.kicks[i],
                    {.level = 0.75 * mix.Uniform(0.85, 1.0),
                     .high = 90,
                     .low = 45,
                     .glide = 0.05,
                     .decay = 0.6},
                    choke);
    }
    song.samples = mix.Master(1.0, 0);
    return song;
}

// A ballad at 68 BPM: a soft kick on beats 1 and 3 only, a piano whose left hand plays low
// notes (inside the bass band, with a sharp attack) on every beat.
KickSong Ballad(double seconds) {
    const double bpm = 68, beat = 60 / bpm;
    Mixer mix(seconds);
    KickSong song{"ballad", {}, Pattern(bpm, {0, 2}, seconds, 0.6)};
    mix.AddPad(0.08);
    const double left[] = {110.0, 87.31, 130.81, 98.0};
    for (double t = 0.5; t < seconds - 0.6; t += beat) {
        const int bar = static_cast<int>((t - 0.5) / (4 * beat));
        mix.AddNote(t, {.hz = left[bar % 4],
                        .level = 0.1,
                        .attack = 0.004,
                        .length = beat,
                        .release = 0.1,
                        .pluck = 0.5,
                        .brightness = 0.6});
    }
    for (double k : song.kicks)
        mix.AddKick(k,
                    {.level = 0.4 * mix.Uniform(0.85, 1.0), .high = 100, .low = 58, .decay = 0.15});
    song.samples = mix.Master(1.0, 0);
    return song;
}

// Dense electronic at 128 BPM: a sustained bass that the kick ducks (side-chain), sixteenth
// hats and claps.
KickSong Sidechain(double seconds) {
    const double bpm = 128, beat = 60 / bpm;
    Mixer mix(seconds), bass(seconds);
    KickSong song{"sidechain", {}, Pattern(bpm, {0, 1, 2, 3}, seconds, 0.4)};
    const double roots[] = {55.0, 61.74, 49.0, 58.27};
    for (double t = 0.5; t < seconds - 0.3; t += 2 * beat) {
        const int half = static_cast<int>((t - 0.5) / (2 * beat));
        bass.AddNote(t, {.hz = roots[half % 4],
                         .level = 0.32,
                         .attack = 0.02,
                         .length = 2 * beat - 0.03,
                         .release = 0.02,
                         .brightness = 0.8});
    }
    for (double k : song.kicks)
        bass.Duck(k - 0.005, k + beat, [](double t) {
            // The compressor clamps down over 5 ms just before the kick and lets go in ~100 ms.
            return t < 0.005 ? 1 - t / 0.005 : 1 - std::exp(-(t - 0.005) / 0.1);
        });
    mix.Add(bass);
    mix.AddPad(0.05);
    Hats(mix, bpm, 0.25, 0.06);
    Snares(mix, bpm, {1, 3}, 0.2);
    for (double k : song.kicks) mix.AddKick(k, {.level = 0.6 * mix.Uniform(0.92, 1.0)});
    song.samples = mix.Master(1.0, 0);
    return song;
}

// A pop track at 116 BPM (kicks on 1, the "and" of 2, 3 and 4, a bass line of held roots,
// snares, hats), mastered with `gain` and a limiter of `drive` (0 for none).
KickSong Pop(std::string kind, double seconds, double gain, double drive) {
    const double bpm = 116, beat = 60 / bpm;
    Mixer mix(seconds);
    KickSong song{std::move(kind), {}, Pattern(bpm, {0, 1.5, 2, 3}, seconds, 0.4)};
    mix.AddPad(0.07);
    Hats(mix, bpm, 0.5, 0.07);
    Snares(mix, bpm, {1, 3}, 0.22);
    const double roots[] = {65.41, 55.0, 43.65, 49.0};
    for (double t = 0.5; t < seconds - 0.3; t += beat) {
        const int bar = static_cast<int>((t - 0.5) / (4 * beat));
        mix.AddNote(t, {.hz = roots[bar % 4],
                        .level = 0.22,
                        .attack = 0.015,
                        .length = beat - 0.05,
                        .release = 0.04,
                        .brightness = 0.4});
    }
    for (double k : song.kicks) mix.AddKick(k, {.level = 0.55 * mix.Uniform(0.88, 1.0)});
    song.samples = mix.Master(gain, drive);
    return song;
}

// Half time at 140 BPM: the kick on 1 and the "and" of 3, the snare on 3, a long sub under it.
KickSong HalfTime(double seconds) {
    const double bpm = 140, beat = 60 / bpm;
    Mixer mix(seconds);
    KickSong song{"halftime", {}, Pattern(bpm, {0, 2.5}, seconds, 0.5)};
    mix.AddPad(0.06);
    Hats(mix, bpm, 0.5, 0.06);
    Snares(mix, bpm, {2}, 0.3);
    const double roots[] = {43.65, 49.0};
    for (double t = 0.5; t < seconds - 0.3; t += 4 * beat) {
        const int bar = static_cast<int>((t - 0.5) / (4 * beat));
        mix.AddNote(t, {.hz = roots[bar % 2],
                        .level = 0.3,
                        .attack = 0.06,
                        .length = 4 * beat - 0.08,
                        .release = 0.05,
                        .brightness = 0.2});
    }
    for (double k : song.kicks)
        mix.AddKick(k, {.level = 0.65 * mix.Uniform(0.9, 1.0), .decay = 0.14});
    song.samples = mix.Master(1.0, 0);
    return song;
}

// Double time at 174 BPM: a two-step kick (1 and the "and" of 3), a rolling bass of eighths.
KickSong DoubleTime(double seconds) {
    const double bpm = 174, beat = 60 / bpm;
    Mixer mix(seconds);
    KickSong song{"doubletime", {}, Pattern(bpm, {0, 2.5}, seconds, 0.3)};
    mix.AddPad(0.05);
    Hats(mix, bpm, 0.5, 0.07);
    Snares(mix, bpm, {1, 3}, 0.28);
    const double roots[] = {55.0, 51.91};
    for (double t = 0.5; t < seconds - 0.3; t += beat / 2) {
        const int bar = static_cast<int>((t - 0.5) / (4 * beat));
        mix.AddNote(t, {.hz = roots[bar % 2],
                        .level = 0.22,
                        .attack = 0.02,
                        .length = beat / 2 - 0.02,
                        .release = 0.02,
                        .brightness = 0.7});
    }
    for (double k : song.kicks)
        mix.AddKick(k, {.level = 0.6 * mix.Uniform(0.9, 1.0), .decay = 0.07});
    song.samples = mix.Master(1.0, 0);
    return song;
}

}  // namespace

const std::vector<std::string>& Kinds() {
    static const std::vector<std::string> kinds{"house",     "hiphop",       "ballad",
                                                "sidechain", "quiet-master", "loud-master",
                                                "halftime",  "doubletime"};
    return kinds;
}

KickSong Make(std::string_view kind, double seconds) {
    if (!(seconds >= 1)) throw std::invalid_argument("a kick song lasts at least 1 second");
    if (kind == "house") return House(seconds);
    if (kind == "hiphop") return HipHop(seconds);
    if (kind == "ballad") return Ballad(seconds);
    if (kind == "sidechain") return Sidechain(seconds);
    // The same track, 20 dB down and unlimited as an old master, and 8 dB up into a soft
    // limiter as a loud modern one.
    if (kind == "quiet-master") return Pop("quiet-master", seconds, 0.1, 0);
    if (kind == "loud-master") return Pop("loud-master", seconds, 2.5, 1.2);
    if (kind == "halftime") return HalfTime(seconds);
    if (kind == "doubletime") return DoubleTime(seconds);
    std::string known;
    for (const std::string& k : Kinds()) known += (known.empty() ? "" : ", ") + k;
    throw std::invalid_argument("no kick song of kind \"" + std::string(kind) +
                                "\" (known: " + known + ")");
}

}  // namespace kicksongs
