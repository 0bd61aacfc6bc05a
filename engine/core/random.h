// stage — the engine's one seedable source of random numbers (main thread).
#pragma once

#include <cstdint>

#include "engine/core/vector.h"

namespace stage {

class Random {
  public:
    static void InitState(std::uint64_t seed);
    // A whole number in [min, maxExclusive); min when the range is empty.
    static int Range(int min, int maxExclusive);
    // A number in [min, max].
    static float Range(float min, float max);
    static float value();  // [0, 1]
    static Vector3 insideUnitSphere();
    static Vector2 insideUnitCircle();
};

}  // namespace stage
