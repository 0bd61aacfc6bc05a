// SynchronizeUiEffectToneMode — pulses the tone effect's factor (held in [0, 1] by the tone effect)
// on its object: to `max` on a beat, back toward `min` between. Without that component on its
// object it drives nothing.
#pragma once

#include "src/beat/sound_syncer.h"

class SynchronizeUiEffectToneMode : public SoundSyncer {
    STAGE_COMPONENT(SynchronizeUiEffectToneMode, SoundSyncer)

  public:
    float max = 1;
    float min = 0.1f;
    bool _IsAffectedToUserSetting = false;

    void OnBeat() override;
    void OnUpdate() override;
    stage::Task ToneMove(float _target);
};
