// stage — rotations. Euler angles are in degrees and apply in the order z, then x, then y
// (roll, pitch, yaw), the convention scene content is authored in.
#pragma once

#include "engine/core/vector.h"

namespace stage {

struct Quaternion {
    float x = 0, y = 0, z = 0, w = 1;

    static Quaternion Euler(Vector3 degrees);
    static Quaternion AngleAxis(float degrees, Vector3 axis);
    static constexpr Quaternion identity() { return {}; }

    Vector3 eulerAngles() const;  // degrees, each in [0, 360)
    Quaternion operator*(const Quaternion& o) const;
    Vector3 operator*(Vector3 v) const;  // rotates v
    constexpr bool operator==(const Quaternion&) const = default;
};

}  // namespace stage
