// stage — one live particle, as the system stores and the renderer reads it.
//
// Positions are in the system's simulation space (its local space, or the world). `pick`
// is the particle's fixed random number for values that pick between two curves; `row`
// is its sprite-sheet row when rows are random. Plain data; main thread.
#pragma once

#include <cstdint>

#include "engine/core/color.h"
#include "engine/core/vector.h"

namespace stage {

struct Particle {
    Vector3 position;
    Vector3 velocity;  // start speed along the emission direction, plus gravity so far
    Vector3 startSize{1, 1, 1};
    Color startColor = Color::white();
    float rotation = 0;  // degrees
    float age = 0;
    float lifetime = 1;
    float pick = 0.5f;
    float sheetStartFrame = 0;
    int row = 0;
    std::uint32_t noiseSeed = 0;

    float normalizedAge() const { return lifetime > 0 ? age / lifetime : 1.0f; }
};

}  // namespace stage
