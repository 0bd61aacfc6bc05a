// stage — the particle system's modules: plain records of what a system does.
//
// Each module is a struct of public fields that content sets by name and that code reads
// and writes directly (the beat effects drive main.simulationSpeed, noise strengths and the
// size-over-lifetime multipliers). Modules other than main and emission are off until
// `enabled` is set. Lifetime curves are evaluated at the particle's normalised age (0 at
// birth, 1 at death); emission rates at the emitter's position in its cycle (0..1).
// Value types, owned by their ParticleSystem; main thread.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/vector.h"
#include "engine/fx/min_max_curve.h"

namespace stage {

enum class SimulationSpace { Local, World };

struct MainModule {
    float duration = 5;  // seconds of one emission cycle
    bool loop = true;
    bool prewarm = false;  // a looping system starts as if it had run one whole cycle
    MinMaxCurve startDelay = 0.0f;
    MinMaxCurve startLifetime = 5.0f;
    MinMaxCurve startSpeed = 5.0f;
    MinMaxCurve startSize = 1.0f;
    MinMaxCurve startRotation = 0.0f;  // degrees about the view axis
    MinMaxGradient startColor = Color::white();
    MinMaxCurve gravityModifier = 0.0f;  // times 9.81 units/s² down the world's y axis
    SimulationSpace simulationSpace = SimulationSpace::Local;
    float simulationSpeed = 1;  // scales the system's own time
    int maxParticles = 1000;
    bool playOnAwake = true;
};

struct Burst {
    float time = 0;  // seconds into the cycle
    MinMaxCurve count = 30.0f;
    int cycles = 1;  // 0: repeat for the whole cycle
    float repeatInterval = 0.01f;
    float probability = 1;
};

struct EmissionModule {
    bool enabled = true;
    MinMaxCurve rateOverTime = 10.0f;  // particles per second
    std::vector<Burst> bursts;
};

enum class ShapeType { Point, Circle, Edge, Box, Cone };

// Where particles are born and which way they start. Shapes lie in the system's local
// space: circles, edges and cone bases in the x-y plane. Circles emit outward from their
// centre, edges (along x) emit toward +y, boxes and cones toward +z like a nozzle; rotate
// the shape (or the object) to aim them. A point emits in every direction.
struct ShapeModule {
    bool enabled = true;
    ShapeType shapeType = ShapeType::Cone;
    float radius = 1;
    float radiusThickness = 1;  // 0: only the rim; 1: the whole area
    float angle = 25;           // cone opening, degrees
    float arc = 360;            // circle and cone, degrees
    Vector3 boxSize{1, 1, 1};
    Vector3 position;
    Vector3 rotation;                 // Euler degrees
    float randomDirectionAmount = 0;  // 0: the shape's direction; 1: fully random
};

struct VelocityOverLifetimeModule {
    bool enabled = false;
    MinMaxCurve x = 0.0f, y = 0.0f, z = 0.0f;  // units per second, added to the motion
    SimulationSpace space = SimulationSpace::Local;
};

struct ColorOverLifetimeModule {
    bool enabled = false;
    MinMaxGradient color = Color::white();  // multiplies the start colour
};

// Size over the particle's life. With separateAxes off, `size` scales all three axes and
// xMultiplier is its multiplier; with it on, x, y and z scale width, height and depth each
// by their own multiplier.
struct SizeOverLifetimeModule {
    bool enabled = false;
    bool separateAxes = false;
    MinMaxCurve size = 1.0f;
    MinMaxCurve x = 1.0f, y = 1.0f, z = 1.0f;
    float xMultiplier = 1, yMultiplier = 1, zMultiplier = 1;

    float sizeMultiplier() const { return xMultiplier; }
    void SetSizeMultiplier(float value) { xMultiplier = value; }
};

struct RotationOverLifetimeModule {
    bool enabled = false;
    MinMaxCurve angularVelocity = 45.0f;  // degrees per second about the view axis
};

// Turbulence: a coherent noise field sampled at each particle's position adds a velocity
// of up to `strength` units per second. With separateAxes the three axes take their own
// strengths, so an axis with strength 0 is left alone.
struct NoiseModule {
    bool enabled = false;
    bool separateAxes = false;
    MinMaxCurve strength = 1.0f;
    MinMaxCurve strengthX = 1.0f, strengthY = 1.0f, strengthZ = 1.0f;
    float frequency = 0.5f;  // of the field in space, per unit
    float scrollSpeed = 0;   // how fast the field changes over time
    int octaveCount = 1;
    float octaveMultiplier = 0.5f;

    // The strength as one number (the constant, or its curve's value at the start).
    float strengthValue() const { return strength.Evaluate(0); }
    Vector3 strengthPerAxis() const {
        return {strengthX.Evaluate(0), strengthY.Evaluate(0), strengthZ.Evaluate(0)};
    }
};

enum class SheetAnimation { WholeSheet, SingleRow };

// Sprite-sheet particles: the texture is a grid of numTilesX × numTilesY frames, read
// left to right and top to bottom. frameOverTime gives the frame as a fraction (0..1) of
// the frames in play, over each of cycleCount cycles of the particle's life.
struct TextureSheetAnimationModule {
    bool enabled = false;
    int numTilesX = 1, numTilesY = 1;
    SheetAnimation animation = SheetAnimation::WholeSheet;
    int rowIndex = 0;
    bool randomRow = false;
    MinMaxCurve frameOverTime = MinMaxCurve::OfCurve(AnimationCurve::Linear(0, 0, 1, 1));
    MinMaxCurve startFrame = 0.0f;  // frames added to the animated one
    int cycleCount = 1;
};

}  // namespace stage
