// SynchronizeImageFill — pulses the fill amount of the UI image on its object: to `max` on a beat,
// back toward `min` between. Without that component on its object it drives nothing.
#pragma once

#include "src/beat/sound_syncer.h"

class SynchronizeImageFill : public SoundSyncer {
    STAGE_COMPONENT(SynchronizeImageFill, SoundSyncer)

  public:
    float max = 1;
    float min = 0.1f;
    bool _IsAffectedToUserSetting = false;

    void OnBeat() override;
    void OnUpdate() override;
    stage::Task ImageFill(float _target);
};
