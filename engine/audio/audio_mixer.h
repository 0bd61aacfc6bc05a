// stage — the mixer: sums the playing sources into blocks of output.
//
// Each Mix call renders every awake AudioSource for the block (each source advances by the
// block's length), hands each source's own output to that source's taps, sums the outputs,
// clamps the sum to [-1, 1], keeps it in a history of the most recent frames (for the
// spectrum and output queries) and hands it to the mixer's own taps.
//
// Thread: main thread only; it reads sources and clips, which belong to the main thread. The
// audio device never calls it: the AudioSystem moves finished blocks to the device through a
// lock-free ring. Buffers grow to the largest block seen and are then reused, so steady-state
// mixing allocates nothing.
#pragma once

#include <algorithm>

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/audio/audio_tap_list.h"

namespace stage {

class AudioMixer {
  public:
    AudioMixer(int channels, int sampleRate, std::size_t historyFrames);

    int channels() const { return channels_; }
    int sampleRate() const { return sampleRate_; }
    std::size_t historyFrames() const { return historyFrames_; }

    // Mixes the next out.size() / channels frames into `out` (interleaved).
    void Mix(std::span<float> out);
    // Frames mixed since the mixer was made: the position of the next block's first frame.
    std::int64_t framesMixed() const { return framesMixed_; }

    // Copies the samples of `channel` for the out.size() frames that end just before frame
    // `endFrame`, oldest first. Frames that were never mixed, or have left the history, read 0.
    void CopyHistory(int channel, std::int64_t endFrame, std::span<float> out) const;
    // Forgets what was mixed: the history reads 0 until new frames are mixed.
    void ClearHistory() { std::fill(history_.begin(), history_.end(), 0.0f); }

    AudioTapId AddTap(AudioTapCallback callback) { return taps_.Add(std::move(callback)); }
    bool RemoveTap(AudioTapId id) { return taps_.Remove(id); }

  private:
    int channels_;
    int sampleRate_;
    std::size_t historyFrames_;
    std::vector<float>
        history_;  // a ring of interleaved frames; frame f sits at f % historyFrames_
    std::vector<float> sourceBlock_;
    std::vector<Ref<AudioSource>>
        sources_;  // this block's sources, so that taps may change the set
    std::int64_t framesMixed_ = 0;
    AudioTapList taps_;
};

}  // namespace stage
