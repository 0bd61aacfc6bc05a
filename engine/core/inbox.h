// stage — the main thread's inbox.
//
// Any thread posts work; the engine runs it on the main thread in the inbox phase (phase 2),
// in the order it was posted. This is the only way work crosses back to the main thread:
// host messages, and the completions of background loads, downloads and the encoder.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace stage {

class Inbox {
  public:
    void Post(std::function<void()> work, std::string what = {});
    // Runs what was posted before this call; work posted meanwhile waits for the next frame.
    // Each item is guarded: an exception is logged and the rest still runs.
    void Deliver();
    std::size_t pending() const;
    // Drops everything still queued and ignores later posts (engine shutdown).
    void Close();

  private:
    struct Item {
        std::function<void()> work;
        std::string what;
    };
    mutable std::mutex mutex_;
    std::vector<Item> items_;
    bool closed_ = false;
};

}  // namespace stage
