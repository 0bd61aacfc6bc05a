// GrayscaleEffectApplier — the grayscale amount of the raw image on its object.
//
// On start it gives the raw image the shared "GrayscaleEffect" material (from the built-in
// resources) unless the image already draws with one; then every frame it writes `effect`
// into the "_EffectAmount" of whatever material the image renders with. Images sharing that
// material therefore show the amount written last in the frame. Without a raw image it does
// nothing.
#pragma once

#include <memory>

#include "engine/core/stage.h"
#include "engine/render/material.h"

class GrayscaleEffectApplier : public stage::Component {
    STAGE_COMPONENT(GrayscaleEffectApplier, stage::Component)

  public:
    static constexpr const char* kMaterialResource = "Materials/GrayscaleEffect";

    float effect = 1;
    stage::Ref<stage::Material> mat;

  protected:
    void Start() override;
    // After the frame's updates and tasks, so the picture shows this frame's amount.
    void LateUpdate() override;

  private:
    std::shared_ptr<stage::Material> loaded_;  // keeps the loaded material alive
};
