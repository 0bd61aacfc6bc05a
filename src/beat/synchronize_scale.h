// SynchronizeScale — pulses the local scale: to `max` on a beat, back toward `min` between.
// `axiss` picks which axes the move writes; the rest easing always pulls all three to `min`.
#pragma once

#include "src/beat/sound_syncer.h"
#include "src/shared/shared_types.h"

class SynchronizeScale : public SoundSyncer {
    STAGE_COMPONENT(SynchronizeScale, SoundSyncer)

  public:
    stage::Vector3 max{1.01f, 1.01f, 1.01f};
    stage::Vector3 min{1, 1, 1};
    Axis axiss = Axis::XYZ;
    bool _IsAffectedToUserSetting = false;

    void OnBeat() override;
    void OnUpdate() override;
    stage::Task MoveToScale(stage::Vector3 _target);
};
