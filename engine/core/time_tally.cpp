/*
 * Reads CPU clocks through clock_gettime and joins the seconds and nanoseconds into one duration;
 * a clock that cannot be read gives zero, not an error.
 */
#include "engine/core/time_tally.h"

#include <time.h>

namespace stage {
namespace {

std::chrono::nanoseconds Read(clockid_t clock) {
    timespec now{};
    if (clock_gettime(clock, &now) != 0) return {};
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

}  // namespace

std::chrono::nanoseconds ThreadCpuTime() {
    return Read(CLOCK_THREAD_CPUTIME_ID);
}

std::chrono::nanoseconds ProcessCpuTime() {
    return Read(CLOCK_PROCESS_CPUTIME_ID);
}

}  // namespace stage
