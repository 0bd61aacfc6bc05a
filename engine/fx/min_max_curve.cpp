/*
 * Turns a time and a per-particle pick into a number or a colour, according to `mode`. The
 * factories set the mode and just the fields it reads, leaving the others at their defaults.
 * Nothing random happens here: equal arguments give equal results, so variety comes from the
 * caller's pick.
 */
#include "engine/fx/min_max_curve.h"

#include <algorithm>

namespace stage {

MinMaxCurve MinMaxCurve::Between(float low, float high) {
    MinMaxCurve c;
    c.mode = CurveMode::TwoConstants;
    c.constantMin = low;
    c.constant = high;
    return c;
}

MinMaxCurve MinMaxCurve::OfCurve(AnimationCurve curve, float multiplier) {
    MinMaxCurve c;
    c.mode = CurveMode::Curve;
    c.curve = std::move(curve);
    c.curveMultiplier = multiplier;
    return c;
}

MinMaxCurve MinMaxCurve::BetweenCurves(AnimationCurve low, AnimationCurve high, float multiplier) {
    MinMaxCurve c;
    c.mode = CurveMode::TwoCurves;
    c.curveMin = std::move(low);
    c.curve = std::move(high);
    c.curveMultiplier = multiplier;
    return c;
}

float MinMaxCurve::Evaluate(float time, float pick) const {
    switch (mode) {
        case CurveMode::Constant:
            return constant;
        case CurveMode::TwoConstants:
            // Between(2, 6) with pick 0.25 gives 3.
            return constantMin + (constant - constantMin) * pick;
        case CurveMode::Curve:
            return curve.Evaluate(time) * curveMultiplier;
        case CurveMode::TwoCurves: {
            float low = curveMin.Evaluate(time);
            float high = curve.Evaluate(time);
            // The pick chooses a place between the curves, and the multiplier scales the result: 1
            // and 3 at pick 0.5 with multiplier 2 give 4.
            return (low + (high - low) * pick) * curveMultiplier;
        }
    }
    return constant;
}

float MinMaxCurve::MaxValue() const {
    auto keysMax = [](const AnimationCurve& c) {
        // Starting from 0 means that a curve with no keys, or with only negative ones, reports 0.
        float m = 0;
        for (auto& k : c.keys()) m = std::max(m, k.value);
        return m;
    };
    switch (mode) {
        case CurveMode::Constant:
            return constant;
        case CurveMode::TwoConstants:
            // Compares both bounds because Between() doesn't order them: Between(5, 2) reports 5.
            return std::max(constant, constantMin);
        case CurveMode::Curve:
            return keysMax(curve) * curveMultiplier;
        case CurveMode::TwoCurves:
            return std::max(keysMax(curve), keysMax(curveMin)) * curveMultiplier;
    }
    return constant;
}

MinMaxGradient MinMaxGradient::Between(Color first, Color second) {
    MinMaxGradient g;
    g.mode = GradientPickMode::TwoColors;
    g.colorMin = first;
    g.color = second;
    return g;
}

MinMaxGradient MinMaxGradient::OfGradient(Gradient gradient) {
    MinMaxGradient g;
    g.mode = GradientPickMode::Gradient;
    g.gradient = std::move(gradient);
    return g;
}

MinMaxGradient MinMaxGradient::RandomFrom(Gradient palette) {
    MinMaxGradient g;
    g.mode = GradientPickMode::RandomColor;
    g.gradient = std::move(palette);
    return g;
}

Color MinMaxGradient::Evaluate(float time, float pick) const {
    switch (mode) {
        case GradientPickMode::Color:
            return color;
        case GradientPickMode::TwoColors:
            // The default pick of 0.5 gives the second colour.
            return pick < 0.5f ? colorMin : color;
        case GradientPickMode::Gradient:
            return gradient.Evaluate(time);
        case GradientPickMode::RandomColor:
            // The pick takes the place of time, so the colour stays fixed as time passes. With
            // Fixed keys at 0.25, 0.5, 0.75 and 1, pick 0.6 draws the third colour.
            return gradient.Evaluate(pick);
        case GradientPickMode::TwoGradients: {
            Color a = gradientMin.Evaluate(time);
            Color b = gradient.Evaluate(time);
            // Unlike TwoColors, this blends: pick 0.25 lies a quarter of the way from gradientMin
            // to gradient.
            return Color::Lerp(a, b, pick);
        }
    }
    return color;
}

}  // namespace stage
