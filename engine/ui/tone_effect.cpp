/*
 * Raises each vertex's effect to at least the factor: 0.3 under a factor of 0.6 becomes 0.6.
 */
#include "engine/ui/tone_effect.h"

namespace stage {

STAGE_REGISTER(ToneEffect) {
    type.Field("effectFactor", &ToneEffect::effectFactor_)
        .Operation("SetEffectFactor", &ToneEffect::SetEffectFactor);
}

void ToneEffect::ModifyMesh(UiMesh& mesh, const Rect&) {
    for (Vertex& v : mesh.vertices) v.effect = std::max(v.effect, effectFactor_);
}

}  // namespace stage
