// stage — Light: a coloured light that shows as a glow over the composition.
//
// The composition is flat, so a light lights it the way a lamp in a photograph does: an
// additive glow centred on the light, `range` world units across at its rim, its colour
// `color` × `intensity`. Intensity 0 shows nothing; 2 doubles the light it adds (what
// already is bright saturates to white). Beat effects drive `intensity` and `color`
// directly. Drawn in world space by every camera that sees its layer, by sortingOrder.
// Main thread.
#pragma once

#include <memory>

#include "engine/core/color.h"
#include "engine/core/per_instance.h"
#include "engine/render/drawable.h"
#include "engine/render/material.h"

namespace stage {

class Light : public Drawable {
    STAGE_COMPONENT(Light, Drawable)

  public:
    Light() = default;
    Light& operator=(const Light&) = delete;

    Color color = Color::white();
    float intensity = 1;
    float range = 10;  // the glow's diameter, world units

    Color GetColor() const { return color; }
    void SetColor(Color value) { color = value; }
    float GetIntensity() const { return intensity; }
    void SetIntensity(float value) { intensity = value; }
    // The colour the glow adds at its centre: colour times intensity, alpha as given.
    Color glowColor() const;

    void SetSortingOrder(int order) { sortingOrder_ = order; }
    int sortingOrder() const override { return sortingOrder_; }
    DrawableSpace space() const override { return DrawableSpace::World; }
    void Draw(DrawContext& context) override;

  private:
    int sortingOrder_ = 0;
    PerInstance<std::shared_ptr<Material>> material_;  // made on first draw
};

}  // namespace stage
