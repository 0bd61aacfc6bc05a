/*
 * Steps an engine at the fixed frame time while setting the global beat loudness before each step,
 * and puts the old loudness back through a scope guard.
 */
#include "player/thumbnail_support.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "src/beat/audio_spectrum.h"

namespace pulsereel {

namespace {

// A loudness well over the default threshold, held for a few frames: one kick.
constexpr float kKickLoudness = 30;
constexpr int kKickFrames = 3;

}  // namespace

void StepWithKicks(stage::Engine& engine, double seconds, const std::vector<double>& kicks) {
    struct Restore {
        float loudness = AudioSpectrum::spectrumValue;
        ~Restore() { AudioSpectrum::spectrumValue = loudness; }
    } restore;
    const auto frames = static_cast<int>(std::lround(seconds / kThumbnailFrameTime));
    for (int k = 1; k <= std::max(1, frames); ++k) {
        bool kick = false;
        for (double beat : kicks) {
            // A kick at 0.5 s starts at frame 15 and keeps frames 15, 16 and 17 loud. Overlapping
            // kicks merge, since one match is enough.
            const int first = static_cast<int>(std::lround(beat / kThumbnailFrameTime));
            kick = kick || (k >= first && k < first + kKickFrames);
        }
        AudioSpectrum::spectrumValue = kick ? kKickLoudness : 0;
        engine.Step(kThumbnailFrameTime);
    }
}

}  // namespace pulsereel
