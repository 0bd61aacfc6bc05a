// stage — a 4×4 column-major matrix (m[column][row]), as OpenGL expects it.
#pragma once

#include "engine/core/quaternion.h"
#include "engine/core/vector.h"

namespace stage {

struct Matrix4x4 {
    float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

    static constexpr Matrix4x4 identity() { return {}; }
    // Translation × rotation × scale: scale first, then rotate, then move.
    static Matrix4x4 TRS(Vector3 position, Quaternion rotation, Vector3 scale);
    static Matrix4x4 Ortho(float left, float right, float bottom, float top, float near, float far);

    Matrix4x4 operator*(const Matrix4x4& o) const;
    Vector3 MultiplyPoint(Vector3 p) const;
    Vector3 MultiplyVector(Vector3 v) const;
    Matrix4x4 Inverse() const;  // general inverse; a singular matrix gives the identity
    const float* data() const { return &m[0][0]; }
};

}  // namespace stage
