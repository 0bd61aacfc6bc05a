/*
 * Keeps the pulsed size in `current` and copies it to the renderer on each update, so the move and
 * the easing work on a plain float and need no renderer.
 */
#include "src/beat/synchronize_particle_spwamed_size.h"

#include "engine/fx/particle_system_renderer.h"

STAGE_REGISTER(SynchronizeParticleSpwamedSize) {
    type.Field("max", &SynchronizeParticleSpwamedSize::max)
        .Field("min", &SynchronizeParticleSpwamedSize::min)
        .Field("_IsAffectedToUserSetting",
               &SynchronizeParticleSpwamedSize::_IsAffectedToUserSetting);
}

void SynchronizeParticleSpwamedSize::OnBeat() {
    SoundSyncer::OnBeat();
    ReplaceMove(SpwamSize(max));
}

void SynchronizeParticleSpwamedSize::OnUpdate() {
    // Written before the easing below, so an eased value reaches the renderer on the next update.
    if (auto* renderer = GetComponent<stage::ParticleSystemRenderer>())
        renderer->minParticleSize = current;
    SoundSyncer::OnUpdate();
    if (!m_IsBeat) current = current + (min - current) * RestStep(TotalTimeT);
}

stage::Task SynchronizeParticleSpwamedSize::SpwamSize(float _target) {
    return FloatMove(
        _target, [this] { return current; }, [this](float v) { current = v; });
}
