/*
 * Turns a frame rate into a steady-clock period and sleeps out whatever part of it the current
 * frame has left.
 */
#include "engine/core/frame_pacer.h"

#include <algorithm>
#include <stdexcept>
#include <thread>

namespace stage {

namespace {

constexpr double kDefaultRefreshRate = 60;

}  // namespace

FramePacer::FramePacer(double framesPerSecond) {
    SetFramesPerSecond(framesPerSecond);
}

void FramePacer::SetFramesPerSecond(double framesPerSecond) {
    // Negated so that NaN, which fails every comparison, is refused too.
    if (!(framesPerSecond > 0) || framesPerSecond > 10000)
        throw std::invalid_argument("a frame rate must be above 0 and at most 10000");
    period_ = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(1.0 / framesPerSecond));
}

void FramePacer::WaitForNextFrame() {
    const Clock::time_point due = frameBegan_ + period_;
    if (Clock::now() < due) std::this_thread::sleep_until(due);
    // Read afresh instead of reusing `due`, so waking late also pushes back the next frame.
    frameBegan_ = Clock::now();
}

double FramePacer::WindowRate(int displayRefreshRate, int targetFrameRate) {
    const double display = displayRefreshRate > 0 ? displayRefreshRate : kDefaultRefreshRate;
    // On a 144 Hz display, target 30 gives 30, while 240 or 0 gives 144.
    return targetFrameRate > 0 ? std::min<double>(display, targetFrameRate) : display;
}

}  // namespace stage
