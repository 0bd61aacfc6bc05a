/*
 * Queues callables under one mutex and runs them in batches outside it, so a callable may itself
 * post or close without deadlocking.
 */
#include "engine/core/inbox.h"

#include "engine/core/log.h"

namespace stage {

void Inbox::Post(std::function<void()> work, std::string what) {
    std::lock_guard lock(mutex_);
    if (closed_) return;
    items_.push_back({std::move(work), std::move(what)});
}

void Inbox::Deliver() {
    std::vector<Item> batch;
    {
        std::lock_guard lock(mutex_);
        // The swap detaches the whole queue at once; a Close() during the loop below clears only
        // items_, so the batch already taken still runs.
        batch.swap(items_);
    }
    for (Item& item : batch) {
        try {
            item.work();
        } catch (const std::exception& e) {
            Log::Error("inbox: " + (item.what.empty() ? std::string("posted work") : item.what) +
                       " failed: " + e.what());
        } catch (...) {
            Log::Error("inbox: " + (item.what.empty() ? std::string("posted work") : item.what) +
                       " failed");
        }
    }
}

std::size_t Inbox::pending() const {
    std::lock_guard lock(mutex_);
    return items_.size();
}

void Inbox::Close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    items_.clear();
}

}  // namespace stage
