// SynchronizeParticleSpwamedSize — pulses the minimum particle size of the particle renderer
// on its object through `current`: every frame the renderer takes `current`, which a beat
// moves to `max` and which eases back toward `min` between beats. It is placed on content
// directly (no attacher adds it). Without a particle renderer it drives nothing.
#pragma once

#include "src/beat/sound_syncer.h"

class SynchronizeParticleSpwamedSize : public SoundSyncer {
    STAGE_COMPONENT(SynchronizeParticleSpwamedSize, SoundSyncer)

  public:
    float max = 0;
    float min = 0;
    bool _IsAffectedToUserSetting = false;

    void OnBeat() override;
    void OnUpdate() override;
    stage::Task SpwamSize(float _target);

    float currentSize() const { return current; }

  private:
    float current = 0;
};
