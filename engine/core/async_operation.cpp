#include "engine/core/async_operation.h"

#include "engine/core/log.h"

namespace stage {

void AsyncOperation::OnCompleted(std::function<void()> callback) {
    if (state_->done) {
        callback();
        return;
    }
    state_->callbacks.push_back(std::move(callback));
}

void AsyncOperation::Complete() {
    if (state_->done) return;
    state_->done = true;
    state_->progress.store(1, std::memory_order_relaxed);
    // A callback may add further callbacks or drop the last handle, so take the list first
    // and keep the state alive while it runs.
    auto keep = state_;
    auto callbacks = std::move(keep->callbacks);
    for (auto& callback : callbacks) {
        try {
            callback();
        } catch (const std::exception& e) {
            Log::Error(std::string("completion callback failed: ") + e.what());
        }
    }
}

void AsyncOperation::Fail(std::string error) {
    if (state_->done) return;
    state_->failed = true;
    state_->error = std::move(error);
    Complete();
}

}  // namespace stage
