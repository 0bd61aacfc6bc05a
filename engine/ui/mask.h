// stage — Mask: clips everything below it to the shape of the graphic on its object.
//
// The graphic (an image, usually) is drawn into the stencil buffer where it is not fully
// transparent, and the subtree is drawn only there; nested masks narrow it further. With
// showMaskGraphic off, the shape clips without being seen. Main thread.
#pragma once

#include "engine/core/component.h"

namespace stage {

class Mask final : public Component {
    STAGE_COMPONENT(Mask, Component)

  public:
    bool showMaskGraphic = true;
};

}  // namespace stage
