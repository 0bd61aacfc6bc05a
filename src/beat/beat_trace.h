// BeatTrace — plays a song through the offline mixer with one sampler and one default beat
// source, and records each frame's value and the frames that beat. Content makers tune
// `specturmMultipler` and `bias` with it (the `beats` command), and the calibration uses it.
// KickFigures compares a trace with the times the song's kicks hit.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace stage {
class AudioClip;
}

struct BeatTraceOptions {
    float multiplier = 0;
    float bias = 10;
    int fps = 30;
    double maxSeconds = 0;  // 0: the whole song
};

struct BeatTraceFrame {
    double t = 0;     // seconds since the song started
    float value = 0;  // the published value in that frame
    bool beat = false;
};

struct BeatTrace {
    int fps = 30;
    double songSeconds = 0;
    std::vector<BeatTraceFrame> frames;
    std::vector<double> beats;  // times of the frames that beat

    double seconds() const { return static_cast<double>(frames.size()) / fps; }

    // Runs a whole trace of the sound file at `path`. Throws when the file cannot be decoded.
    static BeatTrace Run(const std::string& path, const BeatTraceOptions& options);
    // The same for a clip already in memory.
    static BeatTrace Run(std::shared_ptr<stage::AudioClip> clip, const BeatTraceOptions& options);
};

// How well a trace's beats follow the kicks of its song. A beat "catches" a kick when it fires
// within two frames of it, either side; a beat further than two frames from every kick is a
// stray. Only kicks inside the traced time count.
struct KickFigures {
    int kicks = 0;
    int caught = 0;
    double caughtShare = 0;  // caught / kicks
    double beatsPerSecond = 0;
    double straysPerSecond = 0;
    // The longest time without a beat while the kick plays: the time between two beats (or
    // the start or end of the trace), cut short wherever the kicks pause for more than
    // kKickPauseSeconds (a break in the song is not a gap in the beats).
    double longestGapSeconds = 0;

    static constexpr double kKickPauseSeconds = 2.0;

    // `kicks` in seconds, in any order.
    static KickFigures Of(const BeatTrace& trace, std::vector<double> kicks);
};

// The multiplier the shipped scenes use, calibrated so that with the default bias music
// beats on its kick drum (see docs/beat-calibration.md).
constexpr float kCalibratedSpectrumMultiplier = 35.0f;
