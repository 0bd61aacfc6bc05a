/*
 * Changes how fast the particles simulate by ramping `main.simulationSpeed` on a beat and easing
 * it between beats, both through the same Read and Write.
 */
#include "src/beat/synchronize_particle.h"

#include "engine/fx/particle_system.h"

STAGE_REGISTER(SynchronizeParticle) {
    type.Field("max", &SynchronizeParticle::max)
        .Field("min", &SynchronizeParticle::min)
        .Field("_IsAffectedToUserSetting", &SynchronizeParticle::_IsAffectedToUserSetting);
}

namespace {
float Read(stage::ParticleSystem& t) {
    return t.main.simulationSpeed;
}
void Write(stage::ParticleSystem& t, float v) {
    t.main.simulationSpeed = v;
}
}  // namespace

void SynchronizeParticle::OnBeat() {
    SoundSyncer::OnBeat();
    // `max` is passed by value, so changing the field during a move leaves that move's target
    // alone and counts from the next beat.
    ReplaceMove(ParticleSimmulation(max));
}

void SynchronizeParticle::OnUpdate() {
    SoundSyncer::OnUpdate();
    if (!m_IsBeat) EaseComponentFloat<stage::ParticleSystem>(min, TotalTimeT, Read, Write);
}

stage::Task SynchronizeParticle::ParticleSimmulation(float _target) {
    return MoveComponentFloat<stage::ParticleSystem>(_target, Read, Write);
}
