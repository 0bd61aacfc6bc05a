// stage — AnimatorController: named states, each a clip of keyframe curves on properties.
//
// A curve animates one float property of one component on an object addressed by a path
// relative to the animator's object ("" is that object itself, "Panel/Icon" a grandchild).
// The properties an animator can write (animated_property.h) are checked when the
// controller is made, so a content file with a misspelt property fails to load with a
// message saying which curve is wrong.
//
// Content: a JSON file of kind "animator" (docs/animator-format.md), loaded through the
// asset database; fields of type Ref<AnimatorController> are set by its content path.
// Immutable once made; shared by every animator that plays it. Any thread may read it.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/asset.h"
#include "engine/core/curve.h"

namespace stage {

struct AnimatorControllerData;
enum class CurveTangents;

struct AnimatorCurve {
    std::string path;       // relative object path; "" for the animator's own object
    std::string component;  // a registered component type, or "GameObject"
    std::string property;   // "anchoredPosition.x", "color.a", "active", ...
    AnimationCurve curve;
};

struct AnimatorState {
    std::string name;
    float speed = 1;
    bool loop = true;  // loop the clip, or hold its last frame
    float length = 0;  // seconds
    std::vector<AnimatorCurve> curves;
};

class AnimatorController final : public Asset {
  public:
    // Throws std::invalid_argument naming the state and curve when a curve's component or
    // property cannot be animated, a state has no name, or the default state is unknown.
    // An empty default state means the first state.
    AnimatorController(std::string name, std::vector<AnimatorState> states,
                       std::string defaultState = {});
    // From the content reader's description.
    static std::shared_ptr<AnimatorController> FromData(const AnimatorControllerData& data);
    // A curve through (time, value) keys: straight lines (Linear), or Smooth: no corners at
    // inner keys and flat at the first and last key, so that motion eases in and out.
    static AnimationCurve MakeCurve(const std::vector<std::pair<float, float>>& keys,
                                    CurveTangents tangents);

    std::string_view TypeName() const override { return "AnimatorController"; }
    const std::vector<AnimatorState>& states() const { return states_; }
    const AnimatorState* FindState(std::string_view name) const;
    const std::string& defaultState() const { return defaultState_; }

  private:
    std::vector<AnimatorState> states_;
    std::string defaultState_;
};

// Lets content load "animator" files as AnimatorController assets and set fields of type
// Ref<AnimatorController>. Runs once, from a static initialiser of this module.
void RegisterAnimatorContent();

}  // namespace stage
