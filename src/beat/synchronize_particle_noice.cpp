/*
 * Ramps and eases noise strength along one of two paths, a single float or a three-axis vector,
 * chosen by the noise module's `separateAxes`. A beat hands both targets to ParticleNoice, which
 * uses the one that fits and ignores the other. Between beats OnUpdate makes the choice afresh and
 * pulls toward the matching rest value.
 */
#include "src/beat/synchronize_particle_noice.h"

#include "engine/fx/particle_system.h"

STAGE_REGISTER(SynchronizeParticleNoice) {
    type.Field("max", &SynchronizeParticleNoice::max)
        .Field("min", &SynchronizeParticleNoice::min)
        .Field("_beatNoice", &SynchronizeParticleNoice::_beatNoice)
        .Field("_restNoice", &SynchronizeParticleNoice::_restNoice)
        .Field("_IsAffectedToUserSetting", &SynchronizeParticleNoice::_IsAffectedToUserSetting);
}

namespace {
float ReadStrength(stage::ParticleSystem& t) {
    return t.noise.strengthValue();
}
void WriteStrength(stage::ParticleSystem& t, float v) {
    t.noise.strength = v;
}

void WritePerAxis(stage::ParticleSystem& t, stage::Vector3 v) {
    t.noise.strengthX = v.x;
    t.noise.strengthY = v.y;
    t.noise.strengthZ = v.z;
}
}  // namespace

void SynchronizeParticleNoice::OnBeat() {
    SoundSyncer::OnBeat();
    ReplaceMove(ParticleNoice(max, _beatNoice));
}

void SynchronizeParticleNoice::OnUpdate() {
    SoundSyncer::OnUpdate();
    if (m_IsBeat) return;
    auto* system = GetComponent<stage::ParticleSystem>();
    if (!system) return;
    const float s = RestStep(TotalTimeT);
    if (system->noise.separateAxes) {
        stage::Vector3 strength = system->noise.strengthPerAxis();
        // Each axis closes the same share of its own gap: (2, 1, 4) toward (0, 1, 0) with a step
        // of 0.5 gives (1, 1, 2).
        WritePerAxis(*system, strength + (_restNoice - strength) * s);
    } else {
        float strength = ReadStrength(*system);
        WriteStrength(*system, strength + (min - strength) * s);
    }
}

stage::Task SynchronizeParticleNoice::ParticleNoice(float _target, stage::Vector3 _taget2) {
    auto* system = GetComponent<stage::ParticleSystem>();
    // A move keeps the path chosen here even if `separateAxes` flips while it runs. With no
    // particle system the float move is returned.
    if (system && system->noise.separateAxes) {
        return VectorMove(
            _taget2,
            [this] {
                // Looked up again on each call; capturing `system` could leave a dangling pointer
                // if the component goes away during the move.
                auto* t = GetComponent<stage::ParticleSystem>();
                return t ? t->noise.strengthPerAxis() : stage::Vector3{};
            },
            [this](stage::Vector3 v) {
                if (auto* t = GetComponent<stage::ParticleSystem>()) WritePerAxis(*t, v);
            });
    }
    return MoveComponentFloat<stage::ParticleSystem>(_target, ReadStrength, WriteStrength);
}
