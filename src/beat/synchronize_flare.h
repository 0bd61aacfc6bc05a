// SynchronizeFlare — pulses the brightness of the lens flare on its object: to `max` on a beat,
// back toward `min` between. Without that component on its object it drives nothing.
#pragma once

#include "src/beat/sound_syncer.h"

class SynchronizeFlare : public SoundSyncer {
    STAGE_COMPONENT(SynchronizeFlare, SoundSyncer)

  public:
    float max = 10;
    float min = 0;
    bool _IsAffectedToUserSetting = false;

    void OnBeat() override;
    void OnUpdate() override;
    stage::Task FlareBrightness(float _target);
};
