// stage — an operation that finishes later: a scene load, a decode, a download, an encoder.
//
// AsyncOperation is a shared handle: copies see the same state. Progress may be reported
// from any thread. Completion (Complete / Fail) happens on the main thread, normally from the
// inbox phase, so `isDone()` only ever changes between frame phases; completion callbacks run
// right there, in the order they were added. A callback added after completion runs at once.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace stage {

class AsyncOperation {
  public:
    AsyncOperation() : state_(std::make_shared<State>()) {}

    bool isDone() const { return state_->done; }
    bool failed() const { return state_->failed; }
    const std::string& error() const { return state_->error; }
    // 0..1. Producers raise it as they go; Complete sets it to 1.
    float progress() const { return state_->progress.load(std::memory_order_relaxed); }
    void SetProgress(float value) { state_->progress.store(value, std::memory_order_relaxed); }

    // Asks the producer to stop early; the producer decides when it looks.
    void RequestCancel() { state_->cancelRequested.store(true, std::memory_order_relaxed); }
    bool cancelRequested() const { return state_->cancelRequested.load(std::memory_order_relaxed); }

    // Main thread.
    void OnCompleted(std::function<void()> callback);
    void Complete();
    void Fail(std::string error);

    bool SameAs(const AsyncOperation& other) const { return state_ == other.state_; }

  private:
    struct State {
        bool done = false;
        bool failed = false;
        std::string error;
        std::atomic<float> progress{0};
        std::atomic<bool> cancelRequested{false};
        std::vector<std::function<void()>> callbacks;
    };
    std::shared_ptr<State> state_;
};

// An operation that yields a value.
template <class T>
class AsyncResult : public AsyncOperation {
  public:
    AsyncResult() : value_(std::make_shared<std::optional<T>>()) {}

    bool hasResult() const { return value_->has_value(); }
    // The value; throws when the operation failed or is not done.
    T& result() const {
        if (!value_->has_value()) {
            throw std::logic_error(failed() ? "operation failed: " + error()
                                            : "operation is not done");
        }
        return **value_;
    }

    void Complete(T value) {
        *value_ = std::move(value);
        AsyncOperation::Complete();
    }

  private:
    std::shared_ptr<std::optional<T>> value_;
};

}  // namespace stage
