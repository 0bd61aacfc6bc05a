// DoubleClick — a double tap on its object opens the host's motion screen. A click's count comes
// from the event system (quick clicks on the same object count up); only exactly 2 acts, so a
// third quick tap does nothing. `onDoubleClick` is raised first, for whoever listens. Main thread.
#pragma once

#include "engine/core/stage.h"
#include "engine/ui/pointer_event.h"
#include "src/slideshow/slide_show_event.h"

class DoubleClick : public stage::Component, public stage::PointerClickHandler {
    STAGE_COMPONENT(DoubleClick, stage::Component)

  public:
    int tap = 0;  // the click count of the last click
    SlideShowEvent onDoubleClick;

    void OnPointerClick(stage::PointerEventData& event) override;
};
