// pulsereel — what the two thumbnail commands share: the fixed frame time they render on, and
// stepping the engine to the saved frame with kicks of the beat source on chosen seconds, so
// that a thumbnail can show a template on a beat. Main thread.
#pragma once

#include <vector>

namespace stage {
class Engine;
}

namespace pulsereel {

constexpr double kThumbnailFrameTime = 1.0 / 30.0;

// Steps `engine` until `seconds` after now (one frame at least), the beat source's loudness
// raised for a few frames from each of `kicks` (seconds from now) and back to 0 otherwise.
// The loudness the beat source had before is restored afterwards, however it ends.
void StepWithKicks(stage::Engine& engine, double seconds, const std::vector<double>& kicks);

}  // namespace pulsereel
