/*
 * Keeps keyframes sorted by time and evaluates the cubic Hermite spline between them. The
 * constructors and factories all pass through SetKeys, which sorts, and AddKey inserts in place,
 * so Evaluate can find its segment by binary search. Tangents are stored in the keys and change
 * only when SetTangents is called.
 */
#include "engine/core/curve.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace stage {

namespace {
bool ByTime(const Keyframe& a, const Keyframe& b) {
    return a.time < b.time;
}

float Slope(const Keyframe& a, const Keyframe& b) {
    float span = b.time - a.time;
    // Two keys at the same time give slope 0 instead of a division by zero.
    return span > 0 ? (b.value - a.value) / span : 0.0f;
}
}  // namespace

AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) {
    SetKeys(std::move(keys));
}

AnimationCurve AnimationCurve::Constant(float timeStart, float timeEnd, float value) {
    return AnimationCurve({{timeStart, value, 0, 0}, {timeEnd, value, 0, 0}});
}

AnimationCurve AnimationCurve::Linear(float timeStart, float valueStart, float timeEnd,
                                      float valueEnd) {
    // With both tangents equal to the slope, the spline becomes a line: from (0, 0) to (2, 10) the
    // slope is 5, and time 1 gives 1.25 + 5 - 1.25 = 5.
    return Through({{timeStart, valueStart}, {timeEnd, valueEnd}}, TangentMode::Linear);
}

AnimationCurve AnimationCurve::EaseInOut(float timeStart, float valueStart, float timeEnd,
                                         float valueEnd) {
    return AnimationCurve({{timeStart, valueStart, 0, 0}, {timeEnd, valueEnd, 0, 0}});
}

AnimationCurve AnimationCurve::Through(const std::vector<std::pair<float, float>>& points,
                                       TangentMode mode) {
    std::vector<Keyframe> keys;
    keys.reserve(points.size());
    for (auto [time, value] : points) keys.push_back({time, value, 0, 0});
    AnimationCurve curve(std::move(keys));
    // Runs after the constructor has sorted the keys, because each tangent depends on the
    // neighbours in time order, not in the order of the points.
    for (std::size_t i = 0; i < curve.keys_.size(); ++i) curve.SetTangents(i, mode);
    return curve;
}

void AnimationCurve::SetKeys(std::vector<Keyframe> keys) {
    // The stable sort keeps keys with equal times in the order given, and that order decides which
    // value a jump starts from and ends at.
    std::stable_sort(keys.begin(), keys.end(), ByTime);
    keys_ = std::move(keys);
}

std::size_t AnimationCurve::AddKey(Keyframe key) {
    // A new key goes after existing keys of the same time. Later indices shift by one, and the
    // neighbours keep their old tangents until SetTangents is called for them.
    auto at = std::upper_bound(keys_.begin(), keys_.end(), key, ByTime);
    return static_cast<std::size_t>(keys_.insert(at, key) - keys_.begin());
}

void AnimationCurve::SetTangents(std::size_t index, TangentMode mode) {
    if (index >= keys_.size())
        throw std::out_of_range("AnimationCurve::SetTangents: no key " + std::to_string(index));
    Keyframe& key = keys_[index];
    const Keyframe* previous = index > 0 ? &keys_[index - 1] : nullptr;
    const Keyframe* next = index + 1 < keys_.size() ? &keys_[index + 1] : nullptr;
    float in = previous ? Slope(*previous, key) : 0.0f;
    float out = next ? Slope(key, *next) : 0.0f;
    // For the middle key of (0, 0), (1, 10), (2, 0), Linear gives 10 in and -10 out, while Smooth
    // gives 0 for both. A lone key gets 0 in either mode.
    if (mode == TangentMode::Linear) {
        key.inTangent = previous ? in : out;
        key.outTangent = next ? out : in;
    } else {
        // A key with one neighbour keeps the slope toward it; an inner key takes the slope
        // between its two neighbours, so that the spline passes through without a corner.
        float smooth = previous && next ? Slope(*previous, *next) : (previous ? in : out);
        key.inTangent = smooth;
        key.outTangent = smooth;
    }
}

float AnimationCurve::Evaluate(float time) const {
    if (keys_.empty()) return 0.0f;
    if (time <= keys_.front().time) return keys_.front().value;
    if (time >= keys_.back().time) return keys_.back().value;
    // Finds the first key later than time, so among inner keys that share a time the last one
    // starts the segment. With values 5 and 8 both at time 1, the curve approaches 5 and reads 8
    // at exactly 1.
    auto next = std::upper_bound(keys_.begin(), keys_.end(), Keyframe{time, 0, 0, 0}, ByTime);
    const Keyframe& b = *next;
    const Keyframe& a = *(next - 1);
    float span = b.time - a.time;
    if (span <= 0) return b.value;
    float t = (time - a.time) / span;
    float t2 = t * t;
    float t3 = t2 * t;
    // Cubic Hermite basis; tangents are slopes per second, so they scale with the span.
    float h00 = 2 * t3 - 3 * t2 + 1;
    float h10 = t3 - 2 * t2 + t;
    float h01 = -2 * t3 + 3 * t2;
    float h11 = t3 - t2;
    return h00 * a.value + h10 * span * a.outTangent + h01 * b.value + h11 * span * b.inTangent;
}

}  // namespace stage
