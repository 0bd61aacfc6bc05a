#include "engine/audio/audio_tap_list.h"

#include <algorithm>
#include <atomic>
#include <exception>

#include "engine/core/log.h"

namespace stage {
namespace {
// Ids are unique across all lists, so an id handed to the wrong list is simply not found.
std::atomic<std::uint64_t> nextTapId{1};
}  // namespace

AudioTapId AudioTapList::Add(AudioTapCallback callback) {
    AudioTapId id{nextTapId.fetch_add(1, std::memory_order_relaxed)};
    entries_.push_back({id, std::make_shared<AudioTapCallback>(std::move(callback))});
    ++live_;
    return id;
}

bool AudioTapList::Remove(AudioTapId id) {
    for (auto& entry : entries_) {
        if (entry.id == id && entry.callback) {
            entry.callback.reset();
            --live_;
            if (delivering_ == 0)
                std::erase_if(entries_, [](const Entry& e) { return !e.callback; });
            return true;
        }
    }
    return false;
}

void AudioTapList::Deliver(const AudioBlock& block, const std::string& owner) {
    ++delivering_;
    // Taps added during the walk sit beyond `count` and wait for the next block.
    const std::size_t count = entries_.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (!entries_[i].callback) continue;
        // Held, so that the callback may remove itself (which empties the entry) while it runs.
        std::shared_ptr<AudioTapCallback> callback = entries_[i].callback;
        try {
            (*callback)(block);
        } catch (const std::exception& e) {
            Log::Error("audio tap on " + owner + " failed: " + e.what());
        }
    }
    if (--delivering_ == 0 && entries_.size() != live_) {
        std::erase_if(entries_, [](const Entry& e) { return !e.callback; });
    }
}

}  // namespace stage
