// stage — cheap, always-on accumulators of where a long run spends its time.
//
// A TimeTally adds up durations read from the steady clock (wall time) or from a thread's or
// the process's CPU clock; reading one costs two clock reads, so the frame loop, the recorder
// and its encoder thread keep theirs on in every run and a caller reads the sums when it
// wants them (the export's phase breakdown). Add and seconds() are thread-safe: one thread
// adds, any thread may read a value that is at most one addition behind.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace stage {

class TimeTally {
  public:
    using Clock = std::chrono::steady_clock;

    void Add(std::chrono::nanoseconds duration) {
        nanoseconds_.fetch_add(duration.count(), std::memory_order_relaxed);
    }
    double seconds() const { return nanoseconds_.load(std::memory_order_relaxed) * 1e-9; }

  private:
    std::atomic<std::int64_t> nanoseconds_{0};
};

// Adds the wall time from its making to its end to a tally.
class ScopedTally {
  public:
    explicit ScopedTally(TimeTally& tally) : tally_(tally), start_(TimeTally::Clock::now()) {}
    ~ScopedTally() { tally_.Add(TimeTally::Clock::now() - start_); }
    ScopedTally(const ScopedTally&) = delete;
    ScopedTally& operator=(const ScopedTally&) = delete;

  private:
    TimeTally& tally_;
    TimeTally::Clock::time_point start_;
};

// CPU time the calling thread has used since it started, and that every thread of the
// process has used, in nanoseconds.
std::chrono::nanoseconds ThreadCpuTime();
std::chrono::nanoseconds ProcessCpuTime();

}  // namespace stage
