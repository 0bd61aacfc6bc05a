// stage — FramePacer: holds a real-time frame loop to a frame rate by sleeping, never spinning.
//
// A window whose buffer swap waits for the display (vsync) is paced by the display; where the
// swap returns at once (a virtual X server, a driver without vsync) the loop would otherwise
// draw as fast as the CPU allows. The pacer lets each frame begin no sooner than one period
// after the previous one began, sleeping for what is left. A frame that took longer than the
// period is followed at once, and the schedule starts again from there: a slow frame is never
// made up for with a burst of fast ones. Under vsync the swap has already used the period, so
// the pacer hardly sleeps.
//
// One thread (the frame loop's).
#pragma once

#include <chrono>

namespace stage {

class FramePacer {
  public:
    using Clock = std::chrono::steady_clock;

    explicit FramePacer(double framesPerSecond);

    double framesPerSecond() const { return 1.0 / std::chrono::duration<double>(period_).count(); }
    void SetFramesPerSecond(double framesPerSecond);

    // Sleeps until the next frame is due, then marks its beginning.
    void WaitForNextFrame();

    // The rate a window loop aims at: the display's refresh rate (60 where it reports none),
    // or the application's target when that is set and lower.
    static double WindowRate(int displayRefreshRate, int targetFrameRate);

  private:
    Clock::duration period_;
    Clock::time_point frameBegan_ = Clock::now();
};

}  // namespace stage
