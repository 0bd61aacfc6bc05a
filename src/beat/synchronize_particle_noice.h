// SynchronizeParticleNoice — pulses the noise strength of the particle system on its object.
// With the noise module's separate axes off it drives the one strength (to `max` on a beat,
// back toward `min`); with them on, the three per-axis strengths (to `_beatNoice`, back
// toward `_restNoice`). The switch is read when a move starts and on every rest step.
// Without a particle system on its object it drives nothing.
#pragma once

#include "src/beat/sound_syncer.h"

class SynchronizeParticleNoice : public SoundSyncer {
    STAGE_COMPONENT(SynchronizeParticleNoice, SoundSyncer)

  public:
    float max = 0;
    float min = 0;
    stage::Vector3 _beatNoice;
    stage::Vector3 _restNoice;
    bool _IsAffectedToUserSetting = false;

    void OnBeat() override;
    void OnUpdate() override;
    stage::Task ParticleNoice(float _target, stage::Vector3 _taget2);
};
