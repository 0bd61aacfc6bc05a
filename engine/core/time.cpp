/*
 * Forwards the current engine's frame time to component code and measures wall time between
 * frames.
 */
#include "engine/core/time.h"

#include "engine/core/engine.h"

namespace stage {

float Time::deltaTime() {
    return Engine::Current().time().deltaTime;
}
float Time::unscaledDeltaTime() {
    return Engine::Current().time().unscaledDeltaTime;
}
float Time::timeScale() {
    return Engine::Current().time().timeScale;
}
void Time::SetTimeScale(float scale) {
    // A negative scale becomes 0, so game time can stop but not run backwards.
    Engine::Current().time().timeScale = scale < 0 ? 0 : scale;
}
double Time::time() {
    return Engine::Current().time().time;
}
double Time::unscaledTime() {
    return Engine::Current().time().unscaledTime;
}
double Time::realtimeSinceStartup() {
    // The same per-frame value as unscaledTime(), not a fresh clock reading.
    return Engine::Current().time().unscaledTime;
}
std::int64_t Time::frameCount() {
    return Engine::Current().time().frameCount;
}
float Time::maximumDeltaTime() {
    return Engine::Current().time().maximumDeltaTime;
}

// Calls at 5.000 s and 5.020 s return 1/60 and 0.020.
double RealClock::NextDelta() {
    auto now = std::chrono::steady_clock::now();
    if (!started_) {
        started_ = true;
        last_ = now;
        return 1.0 / 60.0;
    }
    double delta = std::chrono::duration<double>(now - last_).count();
    last_ = now;
    return delta;
}

}  // namespace stage
