// stage — RectMask: clips everything below it to its rect (a scissor, no stencil).
//
// Nested rect masks intersect. The clip is the screen-aligned bounds of the rect, which is
// exact for unrotated UI. Main thread.
#pragma once

#include "engine/core/component.h"

namespace stage {

class RectMask final : public Component {
    STAGE_COMPONENT(RectMask, Component)
};

}  // namespace stage
