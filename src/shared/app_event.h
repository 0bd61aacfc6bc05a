// AppEvent<Args...> — a multicast event that code subscribes to and leaves: how a lower module
// tells whoever listens (the editor) what happened, without knowing who that is.
//
//   auto id = loader.events->photosReady.Add([this] { ... });
//   loader.events->photosReady.Remove(id);
//
// Subscribers run in the order they were added, with the event's arguments; one that removes
// itself (or another) while the event runs is not called again, and one added meanwhile waits
// for the next time. What a subscriber throws goes to the code that raised the event, whose
// guard handles it as its own. Copies of the owner start without subscribers. Main thread.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

template <class... Args>
class AppEvent {
  public:
    using Id = std::uint64_t;

    AppEvent() = default;
    AppEvent(const AppEvent&) {}
    AppEvent& operator=(const AppEvent&) {
        subscribers_.clear();
        return *this;
    }

    Id Add(std::function<void(Args...)> subscriber) {
        subscribers_.emplace_back(++lastId_, std::move(subscriber));
        return lastId_;
    }
    void Remove(Id id) {
        std::erase_if(subscribers_, [id](auto& s) { return s.first == id; });
    }
    std::size_t subscriberCount() const { return subscribers_.size(); }

    void Invoke(Args... args) const {
        // A copy, so that a subscriber may add or remove subscribers while this runs.
        auto snapshot = subscribers_;
        for (auto& entry : snapshot) {
            const Id id = entry.first;  // clang 14 cannot capture a structured binding
            if (std::any_of(subscribers_.begin(), subscribers_.end(),
                            [id](auto& s) { return s.first == id; }))
                entry.second(args...);
        }
    }

  private:
    std::vector<std::pair<Id, std::function<void(Args...)>>> subscribers_;
    Id lastId_ = 0;
};

// The subscriptions one listener holds, left together (when it is destroyed). The events must
// outlive the listener's LeaveAll(): class-wide events per engine do, since an engine's
// objects are destroyed before its services.
class AppEventSubscriptions {
  public:
    AppEventSubscriptions() = default;
    AppEventSubscriptions(const AppEventSubscriptions&) = delete;
    AppEventSubscriptions& operator=(const AppEventSubscriptions&) = delete;
    ~AppEventSubscriptions() = default;

    template <class... Args, class Subscriber>
    void Listen(AppEvent<Args...>& event, Subscriber&& subscriber) {
        const auto id = event.Add(std::forward<Subscriber>(subscriber));
        leave_.push_back([&event, id] { event.Remove(id); });
    }
    void LeaveAll() {
        auto leave = std::move(leave_);
        leave_.clear();
        for (auto& one : leave) one();
    }

  private:
    std::vector<std::function<void()>> leave_;
};
