/*
 * Turns timestamps into frame numbers and sample counts for a constant-rate file. PlaceFrame()
 * sets the origin that PlaceSound() measures the first block against, and EndPadding() compares
 * the totals of both.
 */
#include "engine/media/recording_timeline.h"

#include <algorithm>
#include <cmath>

namespace stage {

RecordingTimeline::RecordingTimeline(int frameRate, int sampleRate)
    : frameRate_(frameRate), sampleRate_(sampleRate) {}

FramePlacement RecordingTimeline::PlaceFrame(double timestamp) {
    if (!hasOrigin()) {
        origin_ = timestamp;
        held_ = 0;
    }
    FramePlacement placement;
    // At 30 frames per second, 0.1 s after the origin gives number 3; if frame 0 was the last,
    // numbers 1 and 2 are repeats.
    placement.index = std::llround((timestamp - origin_) * frameRate_);
    if (placement.index <= lastIndex_) return placement;
    placement.keep = true;
    if (lastIndex_ >= 0) {
        placement.repeatFrom = lastIndex_ + 1;
        placement.repeatUntil =
            std::min(placement.index, placement.repeatFrom + kLongestFilledGapSeconds * frameRate_);
    }
    lastIndex_ = placement.index;
    return placement;
}

SoundPlacement RecordingTimeline::PlaceSound(double timestamp, std::int64_t sampleFrames) {
    SoundPlacement placement;
    if (sampleFrames <= 0) return placement;
    if (!hasOrigin()) {
        if (held_ >= kMostHeldBlocks) return placement;
        ++held_;
        placement.action = SoundAction::Hold;
        return placement;
    }
    if (!soundStarted_) {
        // Place the first block on the timeline once; afterwards the count is the clock.
        const std::int64_t start = std::llround((timestamp - origin_) * sampleRate_);
        if (start < 0) {
            // A dropped block leaves soundStarted_ false, so the next one is placed by its
            // timestamp as well. At 48,000 Hz, a 1,024-frame block starting 0.01 s early skips 480
            // frames and places 544.
            if (-start >= sampleFrames) return placement;
            placement.skipFrames = -start;
        } else {
            placement.silenceBefore = start;
        }
        soundStarted_ = true;
    }
    placement.action = SoundAction::Write;
    samplesPlaced_ += placement.silenceBefore + sampleFrames - placement.skipFrames;
    return placement;
}

std::int64_t RecordingTimeline::EndPadding() const {
    if (!hasOrigin()) return 0;
    // Last index 29 at 30 frames per second and 48,000 Hz ends at sample 48,000; with 47,000
    // placed, 1,000 are missing.
    const std::int64_t end = (lastIndex_ + 1) * sampleRate_ / frameRate_;
    return std::max<std::int64_t>(0, end - samplesPlaced_);
}

}  // namespace stage
