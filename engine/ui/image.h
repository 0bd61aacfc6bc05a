// stage — Image: a sprite drawn in a rect, whole or partly filled.
//
// Simple draws the sprite over the rect. Filled draws a part of it: horizontally or
// vertically from one edge, or radially (360°) from an origin edge, clockwise or not, by
// fillAmount (0..1). The aspect mode keeps the sprite's proportions: PreserveAspect fits it
// inside the rect (letterboxed), Cover fills the rect and crops the sprite's overflow (what
// photos in a frame need). Without a sprite it draws its colour. Main thread.
#pragma once

#include "engine/core/ref.h"
#include "engine/render/sprite.h"
#include "engine/ui/graphic.h"

namespace stage {

enum class ImageType { Simple, Filled };
enum class FillMethod { Horizontal, Vertical, Radial360 };
// Fill origins: Horizontal 0 left, 1 right; Vertical 0 bottom, 1 top;
// Radial360 0 bottom, 1 right, 2 top, 3 left.
enum class ImageAspectMode { Stretch, PreserveAspect, Cover };

class Image : public Graphic {
    STAGE_COMPONENT(Image, Graphic)

  public:
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    int fillOrigin = 0;
    bool fillClockwise = true;
    ImageAspectMode aspectMode = ImageAspectMode::Stretch;

    Ref<Sprite> sprite() const { return sprite_; }
    void SetSprite(Ref<Sprite> sprite) { sprite_ = sprite; }
    void SetSprite(const std::shared_ptr<Sprite>& sprite) { sprite_ = Ref<Sprite>(sprite.get()); }
    float fillAmount() const { return fillAmount_; }
    void SetFillAmount(float amount);
    bool preserveAspect() const { return aspectMode == ImageAspectMode::PreserveAspect; }
    void SetPreserveAspect(bool preserve) {
        aspectMode = preserve ? ImageAspectMode::PreserveAspect : ImageAspectMode::Stretch;
    }

    Texture* mainTexture() const override;
    void PopulateMesh(UiMesh& mesh, const GraphicContext& context) override;

    // The drawn rect and its texture coordinates once the aspect mode is applied.
    void DrawnArea(Rect& area, Rect& uv) const;

  private:
    void PopulateRadial(UiMesh& mesh, const Rect& area, const Rect& uv) const;

    Ref<Sprite> sprite_;
    float fillAmount_ = 1;
};

}  // namespace stage
