// SynchronizeLight — pulses the intensity of the light on its object: to `max` on a beat, back
// toward `min` between. Without that component on its object it drives nothing.
#pragma once

#include "src/beat/sound_syncer.h"

class SynchronizeLight : public SoundSyncer {
    STAGE_COMPONENT(SynchronizeLight, SoundSyncer)

  public:
    float max = 0;
    float min = 0;
    bool _IsAffectedToUserSetting = false;

    void OnBeat() override;
    void OnUpdate() override;
    stage::Task LightIntensity(float _target);
};
