// SynchronizeRotation — spins the object about its local z axis at `defaultPos` degrees per
// second; beats raise the speed to `max`, and it eases back to `min`.
#pragma once

#include "src/beat/sound_syncer.h"

class SynchronizeRotation : public SoundSyncer {
    STAGE_COMPONENT(SynchronizeRotation, SoundSyncer)

  public:
    float max = 0;
    float min = 0;
    float defaultPos = 0;  // the current spin speed
    bool isInvertRotate = false;
    bool _IsAffectedToUserSetting = false;

    void OnBeat() override;
    void OnUpdate() override;
    stage::Task RotationSpeed(float _target);
};
