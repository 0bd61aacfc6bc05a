// stage — a blocking queue of fixed capacity between one or more producers and a consumer.
//
// Each item has a weight (1 unless told otherwise; the recorder weighs its items in bytes, so
// that its capacity is a memory budget whatever the frame size). Push waits while the item
// would take the queue past its capacity: the recorder's producers (the export) must slow
// down rather than lose frames. An item heavier than the whole capacity still goes into an
// empty queue, so nothing waits for ever. Pop waits while it is empty. Close wakes everyone:
// later pushes are refused (false) and Pop drains what is left, then returns false. Any thread.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <utility>

namespace stage {

template <class T>
class BoundedQueue {
  public:
    explicit BoundedQueue(std::size_t capacity) : capacity_(capacity ? capacity : 1) {}

    bool Push(T item, std::size_t weight = 1) {
        std::unique_lock lock(mutex_);
        notFull_.wait(lock,
                      [&] { return closed_ || items_.empty() || used_ + weight <= capacity_; });
        if (closed_) return false;
        items_.emplace_back(std::move(item), weight);
        used_ += weight;
        notEmpty_.notify_one();
        return true;
    }

    // False once the queue is closed and empty.
    bool Pop(T& out) {
        std::unique_lock lock(mutex_);
        notEmpty_.wait(lock, [&] { return closed_ || !items_.empty(); });
        if (items_.empty()) return false;
        out = std::move(items_.front().first);
        used_ -= items_.front().second;
        items_.pop_front();
        notFull_.notify_all();
        return true;
    }

    void Close() {
        std::lock_guard lock(mutex_);
        closed_ = true;
        notFull_.notify_all();
        notEmpty_.notify_all();
    }

    std::size_t size() const {
        std::lock_guard lock(mutex_);
        return items_.size();
    }
    // The weight of what is queued, and the most it may hold.
    std::size_t used() const {
        std::lock_guard lock(mutex_);
        return used_;
    }
    std::size_t capacity() const { return capacity_; }

  private:
    const std::size_t capacity_;
    mutable std::mutex mutex_;
    std::condition_variable notFull_, notEmpty_;
    std::deque<std::pair<T, std::size_t>> items_;
    std::size_t used_ = 0;
    bool closed_ = false;
};

}  // namespace stage
