// SynchronizeGrayscaleToneMode — pulses the grayscale amount (`effect`) of the
// GrayscaleEffectApplier on its object, found once at start: to `max` on a beat, back toward
// `min` between. Without an applier it drives nothing.
#pragma once

#include "src/beat/grayscale_effect_applier.h"
#include "src/beat/sound_syncer.h"

class SynchronizeGrayscaleToneMode : public SoundSyncer {
    STAGE_COMPONENT(SynchronizeGrayscaleToneMode, SoundSyncer)

  public:
    float max = 1;
    float min = 0.1f;
    bool _IsAffectedToUserSetting = false;

    void OnStart() override;
    void OnBeat() override;
    void OnUpdate() override;
    stage::Task ToneMove(float _target);

  private:
    stage::Ref<GrayscaleEffectApplier> grayscale;
};
