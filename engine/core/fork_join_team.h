// stage — a team of threads that runs one job split into parts, many times a frame.
//
// The CPU compositor splits each batch it draws into bands of rows, one band a thread, and
// waits for all of them before the next batch: dozens of short jobs a frame, each a few
// hundred microseconds. The team hands a job to its threads with one atomic word, and the
// caller takes parts too. Between jobs the threads may watch for the next one for a while
// (spinning, with the CPU's pause hint) before they sleep, so that a job that comes while they
// watch starts without a wake-up; the caller waits for the helpers' last parts the same way.
// By default nobody watches: on a shared machine the watching threads took CPU time from the
// encoder and the other threads of a render, and without it an export took 0.87 of the wall
// time and 0.78 of the CPU time it took with a 200 µs watch (whole-run medians). Nobody spins
// for longer than the watch, so a team with nothing to do costs no CPU.
//
// Run() is called from one thread at a time (the team's owner); the parts run at once, so the
// job must be safe to call from several threads at once with different parts.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace stage {

class ForkJoinTeam {
  public:
    // `helpers` threads besides the caller's; `watch` is how long each watches for the next
    // job before it sleeps.
    explicit ForkJoinTeam(unsigned helpers,
                          std::chrono::microseconds watch = std::chrono::microseconds(0));
    ~ForkJoinTeam();
    ForkJoinTeam(const ForkJoinTeam&) = delete;
    ForkJoinTeam& operator=(const ForkJoinTeam&) = delete;

    // The most parts Run() runs at once: the helpers and the caller.
    unsigned size() const { return static_cast<unsigned>(threads_.size()) + 1; }

    // Calls job(part, member) for every part 0 ... parts - 1 and returns when all have
    // returned. The caller (member 0) and up to parts - 1 helpers (members 1 ...) take the parts
    // in turn, the next free one each time, so parts of uneven cost even out: split finer than
    // size() for that. A member runs its parts one after another (per-member scratch state
    // needs no lock). The first exception a part throws is rethrown here once all are done.
    void Run(unsigned parts, const std::function<void(unsigned part, unsigned member)>& job);

  private:
    void Loop(unsigned member);
    // Runs parts until none is left (any member).
    void TakeParts(unsigned member);
    // The caller's wait until every helper that takes part has finished.
    void WaitForHelpers();

    // The job's generation (bits 8 and up) and how many members take part (the low 8 bits),
    // in one word so that a helper reads both at once.
    std::atomic<std::uint64_t> state_{0};
    std::atomic<unsigned> pending_{0};  // helpers taking part that have not finished
    std::atomic<unsigned> next_{0};     // the next part to take
    unsigned parts_ = 0;
    const std::function<void(unsigned, unsigned)>* job_ = nullptr;
    std::atomic<bool> stopping_{false};
    std::chrono::microseconds watch_;

    std::mutex mutex_;                // guards sleeping and failure_
    std::condition_variable wake_;    // helpers wait here for a job
    std::condition_variable joined_;  // the caller waits here for the helpers
    std::atomic<bool> ownerWaiting_{false};
    std::atomic<unsigned> sleepers_{0};
    std::exception_ptr failure_;
    std::vector<std::thread> threads_;
};

}  // namespace stage
