#include "engine/core/worker_pool.h"

#include <sched.h>

#include <algorithm>
#include <cstdlib>

#include "engine/core/log.h"

namespace stage {

// Photo lists are decoded in parallel, one photo per worker, so the workers should cover every
// CPU the process may use: the affinity mask, not the machine's core count, because a process
// pinned to two CPUs (taskset, a container's cpuset) gains nothing from fifteen threads but
// contention. No CPU is held back for the main thread: while photos load it only draws the
// progress screen and waits for the next frame, and leaving its CPU idle costs more than it
// saves (pinned to two CPUs, one worker took 3.05 s for the bench's twenty photos, two took
// 1.37 s). The cap bounds memory rather than speed: each photo being decoded holds a few tens
// of MB.
unsigned WorkerPool::DefaultThreadCount() {
    unsigned cpus = 0;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0) cpus = static_cast<unsigned>(CPU_COUNT(&set));
    if (cpus == 0) cpus = std::thread::hardware_concurrency();
    return std::clamp(cpus, 1u, kMaximumDefaultThreads);
}

unsigned WorkerPool::ThreadBudget() {
    const unsigned cpus = DefaultThreadCount();
    const char* share = std::getenv("PULSEREEL_CPU_SHARE");
    if (!share || !*share) return cpus;
    char* end = nullptr;
    const unsigned long value = std::strtoul(share, &end, 10);
    if (*end != '\0' || value == 0) return cpus;  // not a count: ignored
    return std::min(cpus, static_cast<unsigned>(std::min<unsigned long>(value, cpus)));
}

WorkerPool::WorkerPool(Inbox& inbox, unsigned threads) : inbox_(inbox) {
    if (threads == 0) threads = ThreadBudget();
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
