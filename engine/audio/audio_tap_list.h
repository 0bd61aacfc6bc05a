// stage — the taps installed on one source or on the mixer.
//
// Main thread. Delivery walks the list by index, so a callback may add or remove taps
// (itself included) while a block is being delivered: a removed tap is skipped at once and
// its slot is reclaimed after the walk; a tap added during a walk first sees the next block.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_tap.h"

namespace stage {

class AudioTapList {
  public:
    AudioTapId Add(AudioTapCallback callback);
    // False when `id` is not installed here.
    bool Remove(AudioTapId id);
    bool empty() const { return live_ == 0; }
    std::size_t size() const { return live_; }

    // Calls every tap with `block`; `owner` names the tapped thing in the log line that an
    // exception from a tap produces.
    void Deliver(const AudioBlock& block, const std::string& owner);

  private:
    struct Entry {
        AudioTapId id;
        // Shared so that delivery can hold a tap that removes itself without copying it.
        std::shared_ptr<AudioTapCallback> callback;  // empty once removed
    };
    std::vector<Entry> entries_;
    std::size_t live_ = 0;
    int delivering_ = 0;
};

}  // namespace stage
