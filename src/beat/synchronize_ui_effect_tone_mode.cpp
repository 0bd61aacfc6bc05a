/*
 * Strengthens the UI tone effect on a beat and relaxes it between beats, passing one Read/Write
 * pair to the inherited move and easing helpers.
 */
#include "src/beat/synchronize_ui_effect_tone_mode.h"

#include "engine/ui/tone_effect.h"

STAGE_REGISTER(SynchronizeUiEffectToneMode) {
    type.Field("max", &SynchronizeUiEffectToneMode::max)
        .Field("min", &SynchronizeUiEffectToneMode::min)
        .Field("_IsAffectedToUserSetting", &SynchronizeUiEffectToneMode::_IsAffectedToUserSetting);
}

namespace {
float Read(stage::ToneEffect& t) {
    return t.effectFactor();
}
void Write(stage::ToneEffect& t, float v) {
    t.SetEffectFactor(v);
}
}  // namespace

void SynchronizeUiEffectToneMode::OnBeat() {
    SoundSyncer::OnBeat();
    ReplaceMove(ToneMove(max));
}

void SynchronizeUiEffectToneMode::OnUpdate() {
    SoundSyncer::OnUpdate();
    // The easing works from the factor read back from the effect, not from a copy kept here, so a
    // change made elsewhere is eased from where it stands.
    if (!m_IsBeat) EaseComponentFloat<stage::ToneEffect>(min, TotalTimeT, Read, Write);
}

stage::Task SynchronizeUiEffectToneMode::ToneMove(float _target) {
    return MoveComponentFloat<stage::ToneEffect>(_target, Read, Write);
}
