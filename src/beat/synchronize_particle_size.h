// SynchronizeParticleSize — pulses the size-over-lifetime multipliers of the particle
// system on its object: the one `axis` names, or with XYZ all three, one after another
// (x, then y, then z) on one shared elapsed time, so y and z follow x a frame each. Between
// beats the multipliers ease toward `min` at `timeStep` per second, which keeps them near the
// beat value: content relies on that slow return. Without a particle system it drives nothing.
#pragma once

#include "src/beat/sound_syncer.h"
#include "src/shared/shared_types.h"

class SynchronizeParticleSize : public SoundSyncer {
    STAGE_COMPONENT(SynchronizeParticleSize, SoundSyncer)

  public:
    Axis axis = Axis::XYZ;
    float max = 0;
    float min = 0;
    bool _IsAffectedToUserSetting = false;

    void OnBeat() override;
    void OnUpdate() override;
    stage::Task ParticleSimmulation(float _target);
};
