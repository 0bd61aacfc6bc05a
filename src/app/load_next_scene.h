// LoadNextScene — goes back to the splash scene after a fixed wait of game time. Scenes that
// should return to the launch flow hold one.
#pragma once

#include "engine/core/stage.h"

class LoadNextScene : public stage::Component {
    STAGE_COMPONENT(LoadNextScene, stage::Component)

  public:
    static constexpr double kWaitSeconds = 10;

  protected:
    void Start() override { StartTask(LoadSplashLater()); }

  private:
    stage::Task LoadSplashLater();
};
