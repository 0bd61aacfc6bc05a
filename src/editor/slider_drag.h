// SliderDrag — on the duration slider: letting it go restarts the preview with the new total
// length (fade, slideshow from the first photo) and takes the replay overlay away. Dragging
// alone only changes the number (UIManager.OnDurationChange). Main thread.
#pragma once

#include "engine/core/stage.h"
#include "engine/ui/pointer_event.h"

class SliderDrag : public stage::Component, public stage::PointerUpHandler {
    STAGE_COMPONENT(SliderDrag, stage::Component)

  public:
    void OnPointerUp(stage::PointerEventData& event) override;
};
