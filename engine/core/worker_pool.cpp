#include "engine/core/worker_pool.h"

#include <algorithm>

#include "engine/core/log.h"

namespace stage {

WorkerPool::WorkerPool(Inbox& inbox, unsigned threads) : inbox_(inbox) {
    if (threads == 0) {
        unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        threads = std::clamp(cores - 1, 1u, 4u);
    }
    for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { WorkLoop(); });
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        queue_.clear();
    }
    wake_.notify_all();
    for (auto& t : threads_) t.join();
}

void WorkerPool::Submit(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        queue_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void WorkerPool::PostFailure(AsyncOperation operation, std::string error) {
    inbox_.Post([operation, error = std::move(error)]() mutable { operation.Fail(error); },
                "background job failure");
}

void WorkerPool::WorkLoop() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (stopping_) return;
            job = std::move(queue_.front());
            queue_.pop_front();
        }
        try {
            job();
        } catch (const std::exception& e) {
            Log::Error(std::string("worker job failed: ") + e.what());
        } catch (...) {
            Log::Error("worker job failed");
        }
    }
}

}  // namespace stage
