/*
 * Maps linear progress to eased progress with closed formulas, and translates the spelling used in
 * content into an Ease value. Both functions keep no state between calls. A new easing needs its
 * formula in the switch and a row in the name table.
 */
#include "engine/anim/easing.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

namespace stage {

float Evaluate(Ease ease, float t) {
    // Clamping first lets callers pass progress slightly outside the range: 1.02 gives the same
    // result as 1.
    t = std::clamp(t, 0.0f, 1.0f);
    constexpr float kPi = 3.14159265358979323846f;
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::InQuad:
            return t * t;
        case Ease::OutQuad:
            return t * (2 - t);
        case Ease::InOutQuad:
            // The two halves meet at t = 0.5, where both formulas give 0.5.
            return t < 0.5f ? 2 * t * t : -1 + (4 - 2 * t) * t;
        case Ease::InCubic:
            return t * t * t;
        case Ease::OutCubic: {
            float u = t - 1;
            return u * u * u + 1;
        }
        case Ease::InOutCubic:
            return t < 0.5f ? 4 * t * t * t : (t - 1) * (2 * t - 2) * (2 * t - 2) + 1;
        case Ease::InSine:
            return 1 - std::cos(t * kPi / 2);
        case Ease::OutSine:
            return std::sin(t * kPi / 2);
        case Ease::InOutSine:
            return -(std::cos(kPi * t) - 1) / 2;
        case Ease::OutBack: {
            constexpr float c1 = 1.70158f, c3 = c1 + 1;
            float u = t - 1;
            return 1 + c3 * u * u * u + c1 * u * u;
        }
        case Ease::OutBounce: {
            // Four arcs of the same parabola, each shifted in time and raised. The first reaches 1
            // at t = 1/2.75, about 0.364; the later ones dip to 0.75, 0.9375 and 0.984375 at their
            // middles. At t = 1 the last gives 0.015625 + 0.984375 = 1.
            constexpr float n = 7.5625f, d = 2.75f;
            if (t < 1 / d) return n * t * t;
            if (t < 2 / d) {
                t -= 1.5f / d;
                return n * t * t + 0.75f;
            }
            if (t < 2.5f / d) {
                t -= 2.25f / d;
                return n * t * t + 0.9375f;
            }
            t -= 2.625f / d;
            return n * t * t + 0.984375f;
        }
    }
    // Reached only for a value outside the enumerators, which then behaves as linear.
    return t;
}

// Drops case, underscores, hyphens and spaces before comparing, so "Out-Quad" and "out_quad" both
// match "outquad". Table keys must therefore be lower case without separators. On an unknown name
// `ease` is left untouched.
bool EaseFromName(std::string_view name, Ease& ease) {
    static constexpr std::pair<std::string_view, Ease> kNames[] = {
        {"linear", Ease::Linear},         {"inquad", Ease::InQuad},
        {"outquad", Ease::OutQuad},       {"inoutquad", Ease::InOutQuad},
        {"incubic", Ease::InCubic},       {"outcubic", Ease::OutCubic},
        {"inoutcubic", Ease::InOutCubic}, {"insine", Ease::InSine},
        {"outsine", Ease::OutSine},       {"inoutsine", Ease::InOutSine},
        {"outback", Ease::OutBack},       {"outbounce", Ease::OutBounce},
    };
    std::string lowered;
    // tolower needs a value representable as unsigned char, hence the cast for negative chars.
    for (char c : name)
        if (c != '_' && c != '-' && c != ' ')
            lowered += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (auto& [key, value] : kNames)
        if (key == lowered) {
            ease = value;
            return true;
        }
    return false;
}

}  // namespace stage
