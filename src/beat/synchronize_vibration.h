// SynchronizeVibration — jitters the object around its home position by a random offset of
// amplitude `scaleQty` every frame; beats raise the amplitude to `max`, and it eases back to
// `min`. The jitter does not depend on frame time, so it goes on at time scale 0.
#pragma once

#include "src/beat/sound_syncer.h"

class SynchronizeVibration : public SoundSyncer {
    STAGE_COMPONENT(SynchronizeVibration, SoundSyncer)

  public:
    float max = 10;
    float min = 0;
    bool _IsAffectedToUserSetting = false;

    void OnStart() override;
    void OnBeat() override;
    void OnUpdate() override;
    stage::Task ObjectVibration(float _target);

    float amplitude() const { return scaleQty; }

  private:
    float scaleQty = 0;
    stage::Vector3 currPos;
};
