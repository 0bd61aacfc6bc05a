// stage — CanvasGroup: one opacity for a whole subtree.
//
// Its alpha multiplies into every graphic below it (and into nested groups' alphas), so a
// dialog fades as a whole. `alpha()` / `SetAlpha()` are what tweens drive. The input flags
// are kept for pointer input, which comes later. Main thread.
#pragma once

#include <algorithm>

#include "engine/core/component.h"

namespace stage {

class CanvasGroup final : public Component {
    STAGE_COMPONENT(CanvasGroup, Component)

  public:
    bool interactable = true;
    bool blocksRaycasts = true;
    // When set, the groups above this one do not count.
    bool ignoreParentGroups = false;

    float alpha() const { return alpha_; }
    void SetAlpha(float alpha) { alpha_ = std::clamp(alpha, 0.0f, 1.0f); }

  private:
    float alpha_ = 1;
};

}  // namespace stage
