/*
 * Evaluates a gradient by looking up colour and alpha separately in two key lists and joining the
 * results. Sample() does both lookups and relies on keys sorted by time. SetKeys(), which the
 * constructor also goes through, establishes that order.
 */
#include "engine/fx/gradient.h"

#include <algorithm>

namespace stage {

namespace {

// The value of sorted keys at `time`, where Value(key) reads the keyed quantity and Mix
// blends two of them.
template <class Key, class Value, class Read, class Mix>
Value Sample(const std::vector<Key>& keys, float time, GradientMode mode, Value fallback, Read read,
             Mix mix) {
    if (keys.empty()) return fallback;
    // These two returns also guard the search below: for a time strictly between the first and
    // last keys, `next` has a key before it and is not the end.
    if (time <= keys.front().time) return read(keys.front());
    if (time >= keys.back().time) return read(keys.back());
    auto next = std::upper_bound(keys.begin(), keys.end(), time,
                                 [](float t, const Key& k) { return t < k.time; });
    const Key& b = *next;
    const Key& a = *(next - 1);
    // With keys at 0.25, 0.5 and 1, time 0.3 reads the key at 0.5, and time 0.5 already reads the
    // key at 1.
    if (mode == GradientMode::Fixed) return read(b);
    float span = b.time - a.time;
    // Keys at 0.2 and 0.6 with time 0.3 give t = 0.25.
    float t = span > 0 ? (time - a.time) / span : 1.0f;
    return mix(read(a), read(b), t);
}

}  // namespace

Gradient::Gradient(std::vector<GradientColorKey> colorKeys, std::vector<GradientAlphaKey> alphaKeys,
                   GradientMode mode_)
    : mode(mode_) {
    SetKeys(std::move(colorKeys), std::move(alphaKeys));
}

Gradient Gradient::TwoColors(Color from, Color to) {
    return Gradient({{from, 0}, {to, 1}}, {{from.a, 0}, {to.a, 1}});
}

void Gradient::SetKeys(std::vector<GradientColorKey> colorKeys,
                       std::vector<GradientAlphaKey> alphaKeys) {
    // Stable, so keys with equal times keep the order given: two at 0.5 make a hard step from the
    // first to the second.
    std::stable_sort(colorKeys.begin(), colorKeys.end(),
                     [](auto& a, auto& b) { return a.time < b.time; });
    std::stable_sort(alphaKeys.begin(), alphaKeys.end(),
                     [](auto& a, auto& b) { return a.time < b.time; });
    colorKeys_ = std::move(colorKeys);
    alphaKeys_ = std::move(alphaKeys);
}

Color Gradient::Evaluate(float time) const {
    Color rgb = Sample(
        colorKeys_, time, mode, Color::white(), [](const GradientColorKey& k) { return k.color; },
        [](Color a, Color b, float t) { return Color::Lerp(a, b, t); });
    float alpha = Sample(
        alphaKeys_, time, mode, 1.0f, [](const GradientAlphaKey& k) { return k.alpha; },
        [](float a, float b, float t) { return a + (b - a) * t; });
    return rgb.WithAlpha(alpha);
}

}  // namespace stage
