#include "engine/core/fork_join_team.h"

#include <algorithm>

namespace stage {

namespace {

constexpr unsigned kMemberBits = 8;
constexpr std::uint64_t kMemberMask = (1u << kMemberBits) - 1;

// Tells the CPU this is a wait loop: it lets the other hardware thread of the core run and
// saves power while spinning.
inline void Pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__) || defined(__arm__)
    asm volatile("yield");
#endif
}

}  // namespace

ForkJoinTeam::ForkJoinTeam(unsigned helpers, std::chrono::microseconds watch) : watch_(watch) {
    helpers = std::min<unsigned>(helpers, kMemberMask - 1);
    for (unsigned i = 1; i <= helpers; ++i) threads_.emplace_back([this, i] { Loop(i); });
}

ForkJoinTeam::~ForkJoinTeam() {
    {
        std::lock_guard lock(mutex_);
        stopping_.store(true);
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
}

void ForkJoinTeam::Run(unsigned parts, const std::function<void(unsigned, unsigned)>& job) {
    if (parts == 0) return;
    const unsigned members = std::min(parts, size());
    job_ = &job;
    parts_ = parts;
    next_.store(0, std::memory_order_relaxed);
    if (members > 1) {
        pending_.store(members - 1, std::memory_order_relaxed);
        const std::uint64_t generation =
            (state_.load(std::memory_order_relaxed) >> kMemberBits) + 1;
        // Sequentially consistent with the sleepers' count below: either this store is seen by
        // a helper about to sleep (it stays awake), or its count is seen here (it is woken).
        state_.store((generation << kMemberBits) | members);
        if (sleepers_.load() > 0) {
            { std::lock_guard lock(mutex_); }
            wake_.notify_all();
        }
    }
    TakeParts(0);
    // The helpers hold a pointer to the job: wait for them all, whatever happened.
    if (members > 1) WaitForHelpers();
    std::exception_ptr failure;
    {
        std::lock_guard lock(mutex_);
        std::swap(failure, failure_);
    }
    if (failure) std::rethrow_exception(failure);
}

void ForkJoinTeam::WaitForHelpers() {
    // The last parts usually end within microseconds of the caller's: watch for that, as the
    // helpers watch for jobs, then sleep until the last helper says it is done, so that a part
    // that runs long (or a helper the system put aside) costs no CPU here.
    const auto until = std::chrono::steady_clock::now() + watch_;
    for (unsigned spins = 0; pending_.load(std::memory_order_acquire) != 0;) {
        Pause();
        if (++spins % 64 != 0 || std::chrono::steady_clock::now() < until) continue;
        std::unique_lock lock(mutex_);
        // Sequentially consistent with the helpers' count: either the last helper sees this
        // flag (and wakes the caller), or the caller sees the count at zero (and does not sleep).
        ownerWaiting_.store(true);
        joined_.wait(lock, [&] { return pending_.load() == 0; });
        ownerWaiting_.store(false);
        return;
    }
}

void ForkJoinTeam::TakeParts(unsigned member) {
    for (unsigned part; (part = next_.fetch_add(1, std::memory_order_relaxed)) < parts_;) {
        try {
            (*job_)(part, member);
        } catch (...) {
            std::lock_guard lock(mutex_);
            if (!failure_) failure_ = std::current_exception();
        }
    }
}

void ForkJoinTeam::Loop(unsigned member) {
    std::uint64_t seen = 0;
    for (;;) {
        std::uint64_t state = state_.load(std::memory_order_acquire);
        if ((state >> kMemberBits) == (seen >> kMemberBits)) {
            // Watch for a while, then sleep until a job comes or the team stops.
            const auto until = std::chrono::steady_clock::now() + watch_;
            unsigned spins = 0;
            while ((state = state_.load(std::memory_order_acquire)) >> kMemberBits ==
                       seen >> kMemberBits &&
                   !stopping_.load(std::memory_order_relaxed)) {
                Pause();
                if (++spins % 64 != 0 || std::chrono::steady_clock::now() < until) continue;
                std::unique_lock lock(mutex_);
                sleepers_.fetch_add(1);
                wake_.wait(lock, [&] {
                    return stopping_.load() || state_.load() >> kMemberBits != seen >> kMemberBits;
                });
                sleepers_.fetch_sub(1);
            }
            if (stopping_.load()) return;
        }
        seen = state;
        // Not taking part: such a helper is not counted in pending_, so the owner may already
        // be setting up the next job; only the state word may be read.
        if (member >= (state & kMemberMask)) continue;
        TakeParts(member);
        if (pending_.fetch_sub(1) == 1 && ownerWaiting_.load()) {
            { std::lock_guard lock(mutex_); }
            joined_.notify_one();
        }
    }
}

}  // namespace stage
