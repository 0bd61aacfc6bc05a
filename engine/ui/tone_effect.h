// stage — ToneEffect: turns the graphic on its object toward grayscale.
//
// effectFactor 0 leaves the colours as they are, 1 shows them as full grayscale (luminance),
// in between blends. It rides on the vertices, so graphics with different factors still
// batch together. Main thread.
#pragma once

#include <algorithm>

#include "engine/ui/mesh_modifier.h"

namespace stage {

class ToneEffect final : public MeshModifier {
    STAGE_COMPONENT(ToneEffect, MeshModifier)

  public:
    float effectFactor() const { return effectFactor_; }
    void SetEffectFactor(float factor) { effectFactor_ = std::clamp(factor, 0.0f, 1.0f); }

    void ModifyMesh(UiMesh& mesh, const Rect& rect) override;

  private:
    float effectFactor_ = 1;
};

}  // namespace stage
