/*
 * Drives the flare's brightness through one pair of accessors that the beat move and the rest
 * easing share, so both work on the same value.
 */
#include "src/beat/synchronize_flare.h"

#include "engine/fx/lens_flare.h"

STAGE_REGISTER(SynchronizeFlare) {
    type.Field("max", &SynchronizeFlare::max)
        .Field("min", &SynchronizeFlare::min)
        .Field("_IsAffectedToUserSetting", &SynchronizeFlare::_IsAffectedToUserSetting);
}

namespace {
float Read(stage::LensFlare& t) {
    return t.GetBrightness();
}
void Write(stage::LensFlare& t, float v) {
    t.SetBrightness(v);
}
}  // namespace

void SynchronizeFlare::OnBeat() {
    SoundSyncer::OnBeat();
    ReplaceMove(FlareBrightness(max));
}

void SynchronizeFlare::OnUpdate() {
    SoundSyncer::OnUpdate();
    // Easing is held off while m_IsBeat is set; otherwise it would pull toward `min` against the
    // beat move.
    if (!m_IsBeat) EaseComponentFloat<stage::LensFlare>(min, TotalTimeT, Read, Write);
}

stage::Task SynchronizeFlare::FlareBrightness(float _target) {
    return MoveComponentFloat<stage::LensFlare>(_target, Read, Write);
}
