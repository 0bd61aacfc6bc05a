// stage — AnimationCurve: a value over time through keyframes.
//
// A plain value type with no engine dependencies, shared by the animator's clips and the
// particle modules. Each key has a time, a value and its in/out tangents (slopes); between two
// keys the curve is the cubic Hermite spline through them. Before the first key and after
// the last one the curve holds that key's value. Keys stay sorted by time.
// Helpers make keys whose tangents are linear (the slope to the neighbour, so the curve is a
// polyline) or smooth (the slope between both neighbours, so the curve has no corners).
// Copyable; any thread may evaluate a curve that nobody is changing.
#pragma once

#include <vector>

namespace stage {

struct Keyframe {
    float time = 0;
    float value = 0;
    float inTangent = 0;
    float outTangent = 0;

    bool operator==(const Keyframe&) const = default;
};

enum class TangentMode { Smooth, Linear };

class AnimationCurve {
  public:
    AnimationCurve() = default;
    // Keys in any order; they are sorted by time.
    explicit AnimationCurve(std::vector<Keyframe> keys);

    // One key at each end holding `value`.
    static AnimationCurve Constant(float timeStart, float timeEnd, float value);
    // A straight line from (timeStart, valueStart) to (timeEnd, valueEnd).
    static AnimationCurve Linear(float timeStart, float valueStart, float timeEnd, float valueEnd);
    // An S-shaped ease from one value to the other, flat at both ends.
    static AnimationCurve EaseInOut(float timeStart, float valueStart, float timeEnd,
                                    float valueEnd);
    // Keys through the points (time, value), with tangents of the given mode.
    static AnimationCurve Through(const std::vector<std::pair<float, float>>& points,
                                  TangentMode mode);

    float Evaluate(float time) const;

    const std::vector<Keyframe>& keys() const { return keys_; }
    std::size_t length() const { return keys_.size(); }
    // Inserts a key keeping the order; returns its index.
    std::size_t AddKey(Keyframe key);
    void SetKeys(std::vector<Keyframe> keys);
    // Recomputes the tangents of key `index` from its neighbours.
    void SetTangents(std::size_t index, TangentMode mode);

    bool operator==(const AnimationCurve&) const = default;

  private:
    std::vector<Keyframe> keys_;
};

}  // namespace stage
