// stage — LensFlare: a flare picture drawn additively where its object is.
//
// The picture (`flare`; the soft glow spot when none is set) is drawn as a camera-facing
// square `size` × `brightness` world units across, tinted by `color`; brightness below 1
// also fades it, so 0 hides the flare and beats that raise the brightness make it flare out.
// Drawn in world space by every camera that sees its layer, by sortingOrder. Main thread.
#pragma once

#include <memory>

#include "engine/core/color.h"
#include "engine/core/per_instance.h"
#include "engine/core/ref.h"
#include "engine/render/drawable.h"
#include "engine/render/material.h"
#include "engine/render/texture.h"

namespace stage {

class LensFlare : public Drawable {
    STAGE_COMPONENT(LensFlare, Drawable)

  public:
    LensFlare() = default;
    LensFlare& operator=(const LensFlare&) = delete;

    Ref<Texture> flare;
    float brightness = 1;
    Color color = Color::white();
    float size = 1;  // world units across at brightness 1

    float GetBrightness() const { return brightness; }
    void SetBrightness(float value) { brightness = value; }
    // The square's side and colour at the current brightness.
    float drawnSize() const;
    Color drawnColor() const;

    void SetSortingOrder(int order) { sortingOrder_ = order; }
    int sortingOrder() const override { return sortingOrder_; }
    DrawableSpace space() const override { return DrawableSpace::World; }
    void Draw(DrawContext& context) override;

  private:
    int sortingOrder_ = 0;
    PerInstance<std::shared_ptr<Material>> material_;  // made on first draw
};

}  // namespace stage
