/*
 * Hands the light's intensity to the inherited move and easing helpers; Read and Write are the
 * only places here that touch the light.
 */
#include "src/beat/synchronize_light.h"

#include "engine/fx/light.h"

STAGE_REGISTER(SynchronizeLight) {
    type.Field("max", &SynchronizeLight::max)
        .Field("min", &SynchronizeLight::min)
        .Field("_IsAffectedToUserSetting", &SynchronizeLight::_IsAffectedToUserSetting);
}

namespace {
float Read(stage::Light& t) {
    return t.GetIntensity();
}
void Write(stage::Light& t, float v) {
    t.SetIntensity(v);
}
}  // namespace

void SynchronizeLight::OnBeat() {
    SoundSyncer::OnBeat();
    ReplaceMove(LightIntensity(max));
}

void SynchronizeLight::OnUpdate() {
    SoundSyncer::OnUpdate();
    // m_IsBeat splits the work: while it is set, no easing toward `min` disturbs the beat move.
    if (!m_IsBeat) EaseComponentFloat<stage::Light>(min, TotalTimeT, Read, Write);
}

stage::Task SynchronizeLight::LightIntensity(float _target) {
    return MoveComponentFloat<stage::Light>(_target, Read, Write);
}
