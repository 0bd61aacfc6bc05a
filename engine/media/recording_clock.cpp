/*
 * Readings are the engine's unscaled time less the value Restart() last stored; the constructor
 * starts through it too.
 */
#include "engine/media/recording_clock.h"

#include "engine/core/engine.h"

namespace stage {

RecordingClock::RecordingClock() {
    Restart();
}

void RecordingClock::Restart() {
    start_ = Engine::Current().time().unscaledTime;
}

double RecordingClock::Timestamp() const {
    return Engine::Current().time().unscaledTime - start_;
}

}  // namespace stage
