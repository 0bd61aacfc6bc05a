// stage — Selectable: the base of the controls a pointer operates (button, toggle, slider).
//
// A control reacts only while it is interactable: its own flag is set and no enabled canvas
// group above it (up to one that ignores its parents) says otherwise. A control that does
// not react still catches the pointer, so nothing behind it is clicked instead.
// `targetGraphic` is the graphic that shows the control (optional). Main thread.
#pragma once

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/ui/graphic.h"

namespace stage {

class Selectable : public Component {
    STAGE_COMPONENT(Selectable, Component)

  public:
    bool interactable = true;
    Ref<Graphic> targetGraphic;

    // The flag and the groups above, as described above.
    bool IsInteractable() const;
    void SetInteractable(bool value) { interactable = value; }
};

}  // namespace stage
