// Rotate — spins its object about the vertical axis at 100 degrees per second of game time, so
// it stands still while the preview is paused. Main thread.
#pragma once

#include "engine/core/stage.h"

class Rotate : public stage::Component {
    STAGE_COMPONENT(Rotate, stage::Component)

  public:
    stage::Vector3 angle;  // Euler angles in degrees

  protected:
    void Start() override;
    void Update() override;
};
