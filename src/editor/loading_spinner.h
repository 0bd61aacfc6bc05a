// LoadingSpinner — turns its object about the view axis at a steady rate in real time, so a
// loading cover keeps moving while the preview is paused (time scale 0). Main thread.
#pragma once

#include "engine/core/stage.h"

class LoadingSpinner : public stage::Component {
    STAGE_COMPONENT(LoadingSpinner, stage::Component)

  public:
    float degreesPerSecond = -300;  // negative: clockwise on screen

  protected:
    void Update() override;
};
