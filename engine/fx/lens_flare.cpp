/*
 * Draws a flare as one additive quad, with brightness driving both its size and its colour. Draw()
 * makes the material on first use.
 */
#include "engine/fx/lens_flare.h"

#include <algorithm>

#include "engine/core/transform.h"
#include "engine/fx/glow.h"

namespace stage {

STAGE_REGISTER(LensFlare) {
    type.Field("flare", &LensFlare::flare)
        .Field("brightness", &LensFlare::brightness)
        .Field("color", &LensFlare::color)
        .Field("size", &LensFlare::size)
        .Field("sortingOrder", &LensFlare::sortingOrder_);
}

float LensFlare::drawnSize() const {
    return brightness > 0 ? size * brightness : 0.0f;
}

Color LensFlare::drawnColor() const {
    // Only the fade is capped: brightness 0.5 halves size and colour, while 2 doubles the size and
    // leaves the colour at full.
    float fade = std::clamp(brightness, 0.0f, 1.0f);
    return {color.r * fade, color.g * fade, color.b * fade, color.a};
}

void LensFlare::Draw(DrawContext& context) {
    float side = drawnSize();
    if (!(side > 0)) return;
    if (!material_) material_ = GlowMaterial("LensFlare");
    Texture* picture = flare.Get();
    // Holds a reference to the shared spot while `picture` points at it.
    std::shared_ptr<Texture> glow;
    if (!picture) {
        glow = GlowTexture();
        picture = glow.get();
    }
    AddGlowQuad(context, *material_, *picture, transform().position(), side, drawnColor());
}

}  // namespace stage
