/*
 * Ramps and eases the applier's `effect` through the reference that OnStart fills in, so OnStart
 * has to run before a beat or an update has anything to write.
 */
#include "src/beat/synchronize_grayscale_tone_mode.h"

STAGE_REGISTER(SynchronizeGrayscaleToneMode) {
    type.Field("max", &SynchronizeGrayscaleToneMode::max)
        .Field("min", &SynchronizeGrayscaleToneMode::min)
        .Field("_IsAffectedToUserSetting", &SynchronizeGrayscaleToneMode::_IsAffectedToUserSetting);
}

void SynchronizeGrayscaleToneMode::OnStart() {
    grayscale = GetComponent<GrayscaleEffectApplier>();
}

void SynchronizeGrayscaleToneMode::OnBeat() {
    SoundSyncer::OnBeat();
    ReplaceMove(ToneMove(max));
}

void SynchronizeGrayscaleToneMode::OnUpdate() {
    SoundSyncer::OnUpdate();
    if (m_IsBeat) return;
    // Closes a share of the remaining gap: effect 1, min 0.1 and a step of 0.5 give 0.55.
    if (GrayscaleEffectApplier* applier = grayscale.Get())
        applier->effect = applier->effect + (min - applier->effect) * RestStep(TotalTimeT);
}

stage::Task SynchronizeGrayscaleToneMode::ToneMove(float _target) {
    return FloatMove(
        _target,
        [this] {
            GrayscaleEffectApplier* applier = grayscale.Get();
            // The move needs a number even when the reference yields no applier, so 0 stands in.
            return applier ? applier->effect : 0.0f;
        },
        [this](float v) {
            if (GrayscaleEffectApplier* applier = grayscale.Get()) applier->effect = v;
        });
}
