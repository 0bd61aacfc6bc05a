// CompositionReference — gives the composition canvas the reference size of the canvas shape
// it is drawn into: 1080 units on the shorter side of its camera's target texture (1080×1920
// portrait, 1080×1080 square, 1920×1080 landscape), so that slide templates, which are laid
// out for those sizes, keep their proportions in every shape. Main thread.
#pragma once

#include "engine/core/stage.h"

class CompositionReference : public stage::Component {
    STAGE_COMPONENT(CompositionReference, stage::Component)

  protected:
    void Update() override;
};
