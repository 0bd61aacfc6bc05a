// Test helper: a mono track of kicks (a decaying 55 Hz sine) on every beat and a hi-hat (a
// short burst of a high tone) on every off-beat over a quiet pad, and its kick times.
#pragma once

#include <memory>
#include <vector>

#include "engine/audio/audio_clip.h"

namespace audiotest {

struct KickTrack {
    static constexpr int kRate = 48000;
    std::vector<float> mono;
    std::vector<double> kicks;  // seconds, from 0.5 s on

    std::shared_ptr<stage::AudioClip> Clip() const;
    // The kick nearest `seconds`.
    double NearestKick(double seconds) const;
};

KickTrack MakeKickTrack(double bpm, double seconds);

}  // namespace audiotest
