#include "src/beat/bass_rise.h"

#include <algorithm>
#include <cmath>

float BassRise::Next(float level, float seconds) {
    // A NaN level would stick in the held levels for good; it counts as silence.
    if (!(level >= 0)) level = 0;
    seconds = std::max(seconds, 0.0f);
    // The level to rise above: the last frame's, or the held peak where that is still higher.
    const float peak = held_ * std::exp(-seconds / kHoldSeconds);
    const float reference = std::max(previous_, peak);
    songLevel_ = std::max(level, songLevel_ * std::exp(-seconds / kSongSeconds));
    held_ = std::max(level, peak);
    previous_ = level;
    // A kick caught early in its attack rises on in the next frame; only a rise steeper than
    // the last one counts again, so the pulse ends a frame after it began.
    const float rise = std::max(0.0f, level - reference);
    const float steeper = std::max(0.0f, rise - previousRise_);
    previousRise_ = rise;
    return steeper / std::max(songLevel_, kQuietestSong);
}
