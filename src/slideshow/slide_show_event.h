// SlideShowEvent — a multicast event without arguments that code subscribes to and leaves.
//
//   auto id = player.OnAnimationStart.Add([this] { ... });
//   player.OnAnimationStart.Remove(id);
//
// Subscribers run in the order they were added; one that removes itself (or another) while
// the event runs is not called again. Copies of the owner start without subscribers.
// Main thread.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

class SlideShowEvent {
  public:
    using Id = std::uint64_t;

    SlideShowEvent() = default;
    SlideShowEvent(const SlideShowEvent&) {}
    SlideShowEvent& operator=(const SlideShowEvent&) {
        subscribers_.clear();
        return *this;
    }

    Id Add(std::function<void()> subscriber) {
        subscribers_.emplace_back(++lastId_, std::move(subscriber));
        return lastId_;
    }
    void Remove(Id id) {
        std::erase_if(subscribers_, [id](auto& s) { return s.first == id; });
    }
    std::size_t subscriberCount() const { return subscribers_.size(); }

    void Invoke() const {
        // A copy, so that a subscriber may add or remove subscribers while this runs.
        auto snapshot = subscribers_;
        for (auto& entry : snapshot) {
            const Id id = entry.first;  // clang 14 cannot capture a structured binding
            if (std::any_of(subscribers_.begin(), subscribers_.end(),
                            [id](auto& s) { return s.first == id; }))
                entry.second();
        }
    }

  private:
    std::vector<std::pair<Id, std::function<void()>>> subscribers_;
    Id lastId_ = 0;
};
