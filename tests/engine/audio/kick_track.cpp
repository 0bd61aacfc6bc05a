/*
 * Lays down the kick times first and then sums every hit and the pad into one mono buffer from
 * that same list, so the times NearestKick searches match the sound to within a sample.
 */
#include "tests/engine/audio/kick_track.h"

#include <cmath>
#include <numbers>

namespace audiotest {

std::shared_ptr<stage::AudioClip> KickTrack::Clip() const {
    return stage::AudioClip::Create("kicks", mono, 1, kRate);
}

double KickTrack::NearestKick(double seconds) const {
    // Any finite kick beats infinity, so the first one is always taken; without kicks the result
    // stays infinite, and on a tie the earlier kick wins.
    double nearest = INFINITY;
    for (double kick : kicks)
        if (std::abs(kick - seconds) < std::abs(nearest - seconds)) nearest = kick;
    return nearest;
}

KickTrack MakeKickTrack(double bpm, double seconds) {
    KickTrack track;
    track.mono.assign(static_cast<std::size_t>(seconds * KickTrack::kRate), 0.0f);
    const double beat = 60.0 / bpm;
    // At 120 bpm over 4 s the kicks fall at 0.5, 1.0 and so on to 3.0; 3.5 is left out because the
    // bound is strict.
    for (double t = 0.5; t < seconds - 0.5; t += beat) track.kicks.push_back(t);
    auto add = [&](double at, double frequency, double level, double decay) {
        const auto first = static_cast<std::size_t>(at * KickTrack::kRate);
        // A hit lasts at most half a second, by when a kick has decayed to about 0.2% of its
        // level, and is cut at the track's end.
        for (std::size_t i = first; i < track.mono.size() && i < first + KickTrack::kRate / 2;
             ++i) {
            const double t = static_cast<double>(i - first) / KickTrack::kRate;
            track.mono[i] += static_cast<float>(level * std::exp(-t / decay) *
                                                std::sin(2 * std::numbers::pi * frequency * t));
        }
    };
    for (double kick : track.kicks) {
        add(kick, 55, 0.7, 0.08);
        add(kick + beat / 2, 7000, 0.15, 0.01);
    }
    // A quiet pad under it all (A minor near 300 Hz, well above the low band): with nothing
    // between the hits, aubio's tracker drops beats after a while, as music never leaves it.
    for (std::size_t i = 0; i < track.mono.size(); ++i) {
        const double t = static_cast<double>(i) / KickTrack::kRate;
        double chord = 0;
        for (double note : {220.0, 261.63, 329.63})
            chord += std::sin(2 * std::numbers::pi * note * t);
        // Dividing by the three notes keeps the pad within 0.05 of zero.
        track.mono[i] += static_cast<float>(0.05 * chord / 3);
    }
    return track;
}

}  // namespace audiotest
