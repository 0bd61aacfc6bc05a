// stage — taps: a copy of audio as it is mixed, for the recorder and for tests.
//
// A tap on an AudioSource receives that source's own output (its clip at its position, with
// its volume and mute applied) for every block the mixer makes, and a tap on the
// AudioSystem receives the mixed output. Taps only copy: the tapped sound stays audible.
//
// Contract of a tap callback:
// - It runs on the main thread, inside the mixer's pull: in the capture phase of each frame
//   (FramePhase::Capture), or inside AudioSystem::MixFrames.
// - Blocks are consecutive and sample-accurate: block k+1 starts at the frame after the
//   last frame of block k (`firstFrame` counts frames since the AudioSystem was made), with
//   no gap and no overlap, whether or not the source is playing (a source that is stopped,
//   paused or muted yields zeros). In offline mode one frame of the engine yields exactly
//   one block of floor(elapsed unscaled time × rate) − frames so far, so 10 s at 30 fps is
//   480,000 frames in 300 blocks of 1,600. The block of a frame covers the unscaled time
//   that frame advanced: with t(k) the unscaled time of frame k since the AudioSystem was
//   made, frame k's block spans [t(k-1), t(k)) and so ends at the frame's own time. A source
//   started during frame k (in Update, say) begins at the first sample of frame k's block.
// - The samples are interleaved float in [-1, 1] at AudioSettings' rate and channel count.
//   They are valid during the call only: copy what you keep.
// - It may add or remove taps and start or stop sources; changes apply from the next block.
//   An exception it throws is logged and the tap stays installed.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

namespace stage {

struct AudioBlock {
    std::span<const float> samples;  // interleaved, `channels` per frame
    int channels = 2;
    int sampleRate = 48000;
    std::int64_t firstFrame = 0;  // position of samples[0] on the mixer's timeline

    std::int64_t frames() const { return static_cast<std::int64_t>(samples.size()) / channels; }
};

using AudioTapCallback = std::function<void(const AudioBlock& block)>;

// Identifies an installed tap for removal. Zero is no tap.
struct AudioTapId {
    std::uint64_t value = 0;
    explicit operator bool() const { return value != 0; }
    bool operator==(const AudioTapId&) const = default;
};

}  // namespace stage
