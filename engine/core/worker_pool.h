// stage — a small pool of worker threads for decoding and parsing.
//
// Jobs run on a worker; their results come back to the main thread through the inbox, where
// the returned operation completes. Jobs never touch scene objects.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

#include "engine/core/async_operation.h"
#include "engine/core/inbox.h"

namespace stage {

class WorkerPool {
  public:
    // `threads` = 0 picks ThreadBudget().
    WorkerPool(Inbox& inbox, unsigned threads = 0);
    ~WorkerPool();  // finishes running jobs, drops queued ones
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // The number of CPUs this thread may run on (its affinity, as `taskset` sets it), at least
    // one and at most kMaximumDefaultThreads.
    static unsigned DefaultThreadCount();
    static constexpr unsigned kMaximumDefaultThreads = 16;
    // The CPUs this process's own threads should keep busy: DefaultThreadCount(), or fewer when
    // the process is one of several that share the machine's CPUs (a parallel render gives each
    // of its workers PULSEREEL_CPU_SHARE=N). Thread counts follow it; choices of quality that
    // depend on how fast the machine is (the encoder's preset) follow DefaultThreadCount().
    static unsigned ThreadBudget();

    unsigned threadCount() const { return static_cast<unsigned>(threads_.size()); }

    // Runs `job` on a worker. Raw form: nothing comes back by itself.
    void Submit(std::function<void()> job);

    // Runs `job(operation)` on a worker; its return value (or exception) completes the
    // returned operation on the main thread. The job may report progress and read
    // `cancelRequested()` on the operation it is given. Whatever the job throws fails the
    // operation, so a task awaiting it always resumes: a std::exception with its what(),
    // anything else with a message that says so.
    template <class Job>
    auto Run(Job job) {
        using R = std::invoke_result_t<Job&, AsyncOperation&>;
        if constexpr (std::is_void_v<R>) {
            AsyncOperation operation;
            Submit([this, operation, job = std::move(job)]() mutable {
                try {
                    job(operation);
                    inbox_.Post([operation]() mutable { operation.Complete(); }, "background job");
                } catch (const std::exception& e) {
                    PostFailure(operation, e.what());
                } catch (...) {
                    PostFailure(operation, kNotAStandardException);
                }
            });
            return operation;
        } else {
            AsyncResult<R> operation;
            Submit([this, operation, job = std::move(job)]() mutable {
                try {
                    AsyncOperation& base = operation;
                    auto value = std::make_shared<R>(job(base));
                    inbox_.Post(
                        [operation, value]() mutable { operation.Complete(std::move(*value)); },
                        "background job");
                } catch (const std::exception& e) {
                    PostFailure(operation, e.what());
                } catch (...) {
                    PostFailure(operation, kNotAStandardException);
                }
            });
            return operation;
        }
    }

    // The error of an operation whose job threw something that is not a std::exception.
    static constexpr const char* kNotAStandardException =
        "the background job failed with an exception that is not a std::exception";

  private:
    void WorkLoop();
    // Fails `operation` on the main thread with `error`.
    void PostFailure(AsyncOperation operation, std::string error);

    Inbox& inbox_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace stage
