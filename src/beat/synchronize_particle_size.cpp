/*
 * Ramps the chosen size multipliers to the beat value in a hand-written coroutine and eases them
 * back in OnUpdate. Both get their axes from ChosenAxes and reach the values through Multiplier,
 * which returns a reference into the module. The coroutine clears m_IsBeat when its last axis is
 * done, and only then does the easing take over.
 */
#include "src/beat/synchronize_particle_size.h"

#include <algorithm>
#include <vector>

#include "engine/fx/particle_system.h"

STAGE_REGISTER(SynchronizeParticleSize) {
    type.Field("axis", &SynchronizeParticleSize::axis)
        .Field("max", &SynchronizeParticleSize::max)
        .Field("min", &SynchronizeParticleSize::min)
        .Field("_IsAffectedToUserSetting", &SynchronizeParticleSize::_IsAffectedToUserSetting);
}

namespace {

// The multipliers `axis` chooses: 0 = x, 1 = y, 2 = z.
std::vector<int> ChosenAxes(Axis axis) {
    switch (axis) {
        case Axis::XYZ:
            return {0, 1, 2};
        case Axis::x:
            return {0};
        case Axis::y:
            return {1};
        case Axis::z:
            return {2};
    }
    // A value outside the enum gives an empty list: nothing is written, and a move ends without
    // waiting a frame.
    return {};
}

float& Multiplier(stage::SizeOverLifetimeModule& module, int axis) {
    return axis == 0 ? module.xMultiplier : axis == 1 ? module.yMultiplier : module.zMultiplier;
}

}  // namespace

void SynchronizeParticleSize::OnBeat() {
    SoundSyncer::OnBeat();
    ReplaceMove(ParticleSimmulation(max));
}

void SynchronizeParticleSize::OnUpdate() {
    SoundSyncer::OnUpdate();
    if (m_IsBeat) return;
    auto* system = GetComponent<stage::ParticleSystem>();
    if (!system) return;
    const float s = RestStep(timeStep);
    for (int a : ChosenAxes(axis)) {
        float& value = Multiplier(system->sizeOverLifetime, a);
        value = value + (min - value) * s;
    }
}

stage::Task SynchronizeParticleSize::ParticleSimmulation(float _target) {
    const std::vector<int> axes = ChosenAxes(axis);
    // Every multiplier starts from its value at the start of the move.
    float starts[3] = {0, 0, 0};
    if (auto* system = GetComponent<stage::ParticleSystem>())
        for (int a : axes) starts[a] = Multiplier(system->sizeOverLifetime, a);

    // With timeToBeat 0.5, frames of 0.25 and a move from 1 to 3, x takes 1, 2, 3 over three
    // frames. By then `elapsed` is 0.75, so y goes straight to 3 on the next frame and z on the
    // one after.
    float elapsed = 0;  // shared by the axes, never restarted between them
    for (int a : axes) {
        const float start = starts[a];
        float running = start;
        // An axis already at the target skips the loop and costs no frame.
        while (running != _target) {
            float t = std::clamp(elapsed / timeToBeat, 0.0f, 1.0f);
            running = start + (_target - start) * t;
            elapsed += stage::Time::deltaTime();
            if (auto* system = GetComponent<stage::ParticleSystem>())
                Multiplier(system->sizeOverLifetime, a) = running;
            co_await stage::NextFrame{};
        }
    }
    // Without this, OnUpdate would keep returning early after the move and the multipliers would
    // stay at the beat value.
    m_IsBeat = false;
}
