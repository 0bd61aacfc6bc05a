// BeatTrace — plays a song through the offline mixer with one sampler and one default beat
// source, and records each frame's loudness and the frames that beat. Content makers tune
// `specturmMultipler` and `bias` with it (the `beats` command), and the calibration uses it.
#pragma once

#include <string>
#include <vector>

struct BeatTraceOptions {
    float multiplier = 0;
    float bias = 10;
    int fps = 30;
    double maxSeconds = 0;  // 0: the whole song
};

struct BeatTraceFrame {
    double t = 0;     // seconds since the song started
    float value = 0;  // the published loudness in that frame
    bool beat = false;
};

struct BeatTrace {
    double songSeconds = 0;
    std::vector<BeatTraceFrame> frames;
    std::vector<double> beats;  // times of the frames that beat

    // Runs a whole trace of the sound file at `path`. Throws when the file cannot be decoded.
    static BeatTrace Run(const std::string& path, const BeatTraceOptions& options);
};

// The multiplier the shipped scenes use, calibrated so that with the default bias ordinary
// music beats on its kick drum (see docs/beat-calibration.md).
constexpr float kCalibratedSpectrumMultiplier = 30.0f;
