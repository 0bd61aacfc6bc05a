/*
 * Draws a light as one additive quad of the shared glow spot, tinted by glowColor() and `range`
 * units wide. Draw() makes the material on first use.
 */
#include "engine/fx/light.h"

#include "engine/core/transform.h"
#include "engine/fx/glow.h"

namespace stage {

STAGE_REGISTER(Light) {
    type.Field("color", &Light::color)
        .Field("intensity", &Light::intensity)
        .Field("range", &Light::range)
        .Field("sortingOrder", &Light::sortingOrder_);
}

// Each copy draws with its own material, made when it first draws.
Color Light::glowColor() const {
    // Negative intensity counts as 0; there is no upper limit, so 2 doubles the colour.
    float i = intensity > 0 ? intensity : 0.0f;
    return {color.r * i, color.g * i, color.b * i, color.a};
}

void Light::Draw(DrawContext& context) {
    if (!(intensity > 0) || !(range > 0)) return;
    if (!material_) material_ = GlowMaterial("Light-Glow");
    AddGlowQuad(context, *material_, *GlowTexture(), transform().position(), range, glowColor());
}

}  // namespace stage
