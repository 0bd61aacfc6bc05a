// stage — MinMaxCurve and MinMaxGradient: the particle modules' way of giving a value.
//
// A particle value is a constant, a curve over the particle's life (or the emitter's
// cycle), or a random pick between two constants or two curves. The random pick uses a
// number in [0, 1] that the caller fixes per particle, so the same particle keeps the same
// pick through its life and a seeded system repeats itself exactly. MinMaxGradient does the
// same for colours. Plain value types; any thread may evaluate them.
#pragma once

#include "engine/core/color.h"
#include "engine/core/curve.h"
#include "engine/fx/gradient.h"

namespace stage {

enum class CurveMode { Constant, Curve, TwoConstants, TwoCurves };

struct MinMaxCurve {
    CurveMode mode = CurveMode::Constant;
    float constant = 0;         // Constant; the upper bound of TwoConstants
    float constantMin = 0;      // the lower bound of TwoConstants
    AnimationCurve curve;       // Curve; the upper curve of TwoCurves
    AnimationCurve curveMin;    // the lower curve of TwoCurves
    float curveMultiplier = 1;  // scales both curves

    MinMaxCurve() = default;
    MinMaxCurve(float value) : constant(value) {}  // NOLINT: a number reads as a constant
    static MinMaxCurve Between(float low, float high);
    static MinMaxCurve OfCurve(AnimationCurve curve, float multiplier = 1);
    static MinMaxCurve BetweenCurves(AnimationCurve low, AnimationCurve high, float multiplier = 1);

    // The value at `time` (0..1 for lifetime curves) for a particle whose pick is `pick`.
    float Evaluate(float time, float pick = 0.5f) const;
    // The largest value the curve can give, for sizing buffers and bounds.
    float MaxValue() const;

    bool operator==(const MinMaxCurve&) const = default;
};

// RandomColor gives each particle the colour of the gradient at its pick, so that one
// gradient of many keys (Fixed mode for distinct colours) is a palette to draw from.
enum class GradientPickMode { Color, Gradient, TwoColors, TwoGradients, RandomColor };

struct MinMaxGradient {
    GradientPickMode mode = GradientPickMode::Color;
    Color color = Color::white();     // Color; the second colour of TwoColors
    Color colorMin = Color::white();  // the first colour of TwoColors
    Gradient gradient;                // Gradient and RandomColor; the second of TwoGradients
    Gradient gradientMin;             // the first of TwoGradients

    MinMaxGradient() = default;
    MinMaxGradient(Color value) : color(value) {}  // NOLINT: a colour reads as a constant
    static MinMaxGradient Between(Color first, Color second);
    static MinMaxGradient OfGradient(Gradient gradient);
    static MinMaxGradient RandomFrom(Gradient palette);

    // TwoColors picks one colour or the other (never a blend of both): `pick` below one
    // half gives the first.
    Color Evaluate(float time, float pick = 0.5f) const;

    bool operator==(const MinMaxGradient&) const = default;
};

}  // namespace stage
