/*
 * Picks the birth position and starting direction of a new particle from a shape record and the
 * caller's generator. Both are chosen in the shape's own frame, then the direction is blended
 * toward a random one, and the shape's rotation and offset come last. The number of draws depends
 * on the shape and its settings, so changing them changes what a fixed seed produces.
 */
#include "engine/fx/particle_shape.h"

#include <algorithm>
#include <cmath>

#include "engine/core/quaternion.h"

namespace stage {

namespace {

constexpr float kDegrees = 3.14159265358979f / 180.0f;

// Falls back to +z for a near-zero vector, such as an even blend of two opposite directions, where
// dividing would blow up.
Vector3 Normalized(Vector3 v) {
    float length = v.Length();
    return length > 1e-6f ? v / length : Vector3{0, 0, 1};
}

// A radius within [radius × (1 − thickness), radius], uniform over the area of the ring.
float RingRadius(const ShapeModule& shape, ParticleRandom& random) {
    float thickness = std::clamp(shape.radiusThickness, 0.0f, 1.0f);
    float inner = 1 - thickness;
    // Area grows with the square of the radius, so the draw is over squares: thickness 0.5 gives u
    // from 0.25, and the root brings that back to half the radius.
    float u = random.Range(inner * inner, 1.0f);
    return shape.radius * std::sqrt(u);
}

}  // namespace

ShapeSample SampleShape(const ShapeModule& shape, ParticleRandom& random) {
    ShapeSample s;
    if (!shape.enabled) {
        s.direction = random.OnUnitSphere();
        return s;
    }
    switch (shape.shapeType) {
        case ShapeType::Point:
            s.direction = random.OnUnitSphere();
            break;
        case ShapeType::Circle: {
            float angle = random.Range(0, shape.arc) * kDegrees;
            Vector3 radial{std::cos(angle), std::sin(angle), 0};
            s.position = radial * RingRadius(shape, random);
            s.direction = radial;
            break;
        }
        case ShapeType::Edge: {
            s.position = {random.Range(-shape.radius, shape.radius), 0, 0};
            s.direction = {0, 1, 0};
            break;
        }
        case ShapeType::Box: {
            Vector3 half = shape.boxSize * 0.5f;
            s.position = {random.Range(-half.x, half.x), random.Range(-half.y, half.y),
                          random.Range(-half.z, half.z)};
            s.direction = {0, 0, 1};
            break;
        }
        case ShapeType::Cone: {
            // A point on the base disc; its direction leans outward in proportion to how far
            // from the centre it is, up to the cone's angle at the rim.
            float angle = random.Range(0, shape.arc) * kDegrees;
            Vector3 radial{std::cos(angle), std::sin(angle), 0};
            float r = RingRadius(shape, random);
            s.position = radial * r;
            // Halfway out on a 25 degree cone the lean is 12.5 degrees; a zero radius takes the
            // full angle instead of dividing by zero.
            float lean = std::clamp(shape.angle, 0.0f, 90.0f) * kDegrees *
                         (shape.radius > 0 ? r / shape.radius : 1.0f);
            s.direction =
                Vector3{radial.x * std::sin(lean), radial.y * std::sin(lean), std::cos(lean)};
            break;
        }
    }
    if (shape.randomDirectionAmount > 0) {
        float amount = std::clamp(shape.randomDirectionAmount, 0.0f, 1.0f);
        s.direction = Normalized(Vector3::Lerp(s.direction, random.OnUnitSphere(), amount));
    }
    // Turning before the offset below spins the shape about its own origin and leaves
    // shape.position unrotated.
    if (shape.rotation != Vector3{}) {
        Quaternion turn = Quaternion::Euler(shape.rotation);
        s.position = turn * s.position;
        s.direction = turn * s.direction;
    }
    s.position += shape.position;
    s.direction = Normalized(s.direction);
    return s;
}

}  // namespace stage
