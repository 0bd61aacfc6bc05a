// stage — frame time, and the clocks that drive it.
//
// The engine reads one unscaled delta per frame from its clock. The scaled delta is that
// delta, capped at `maximumDeltaTime`, times `timeScale`. Game time is the sum of scaled
// deltas and stands still at time scale 0; real time is the sum of unscaled deltas, so with
// the fixed clock it is exact and repeatable (tests and offline exports depend on that).
#pragma once

#include <chrono>
#include <cstdint>

namespace stage {

struct FrameTime {
    float deltaTime = 0;          // scaled and capped, seconds
    float unscaledDeltaTime = 0;  // as the clock gave it, seconds
    float timeScale = 1;
    float maximumDeltaTime = 1.0f / 3.0f;
    double time = 0;              // game time since start
    double unscaledTime = 0;      // real time since start (sum of unscaled deltas)
    std::int64_t frameCount = 0;  // frames begun so far; the first frame is 1
};

// Static access to the running engine's frame time, for component code.
class Time {
  public:
    static float deltaTime();
    static float unscaledDeltaTime();
    static float timeScale();
    static void SetTimeScale(float scale);
    static double time();
    static double unscaledTime();
    static double realtimeSinceStartup();
    static std::int64_t frameCount();
    static float maximumDeltaTime();
};

class Clock {
  public:
    virtual ~Clock() = default;
    // Seconds since the previous call (the first call gives one frame's worth).
    virtual double NextDelta() = 0;
};

// Wall time, for the window. The first frame gets 1/60 s rather than the start-up time.
class RealClock final : public Clock {
  public:
    double NextDelta() override;

  private:
    std::chrono::steady_clock::time_point last_{};
    bool started_ = false;
};

// Exact steps, e.g. 1/30 s: for offline rendering and tests.
class FixedClock final : public Clock {
  public:
    explicit FixedClock(double step) : step_(step) {}
    double NextDelta() override { return step_; }
    double step() const { return step_; }

  private:
    double step_;
};

}  // namespace stage
