// SynchronizeParticle — pulses the simulation speed of the particle system on its object: to `max`
// on a beat, back toward `min` between. Without that component on its object it drives nothing.
#pragma once

#include "src/beat/sound_syncer.h"

class SynchronizeParticle : public SoundSyncer {
    STAGE_COMPONENT(SynchronizeParticle, SoundSyncer)

  public:
    float max = 0;
    float min = 0;
    bool _IsAffectedToUserSetting = false;

    void OnBeat() override;
    void OnUpdate() override;
    stage::Task ParticleSimmulation(float _target);
};
