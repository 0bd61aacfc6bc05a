// stage — where the shape module puts a new particle and which way it sends it.
//
// Internal to the particle system. Positions and directions are in the system's local
// space (shape position and rotation applied); the direction has unit length.
#pragma once

#include "engine/core/vector.h"
#include "engine/fx/particle_modules.h"
#include "engine/fx/particle_random.h"

namespace stage {

struct ShapeSample {
    Vector3 position;
    Vector3 direction{0, 0, 1};
};

ShapeSample SampleShape(const ShapeModule& shape, ParticleRandom& random);

}  // namespace stage
