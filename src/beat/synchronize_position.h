// SynchronizePosition — pulses the local height (y) between `min` and `max`; x and z stay.
#pragma once

#include "src/beat/sound_syncer.h"

class SynchronizePosition : public SoundSyncer {
    STAGE_COMPONENT(SynchronizePosition, SoundSyncer)

  public:
    float max = 0;
    float min = 0;
    bool _IsAffectedToUserSetting = false;

    void OnBeat() override;
    void OnUpdate() override;
    stage::Task MoveToPosition(float _target);
};
