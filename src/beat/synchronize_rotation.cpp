/*
 * Turns the object a little on each update, while beats and the rest easing change only the speed,
 * held in `defaultPos`. That field is also registered, so its configured value is the starting
 * speed.
 */
#include "src/beat/synchronize_rotation.h"

STAGE_REGISTER(SynchronizeRotation) {
    type.Field("max", &SynchronizeRotation::max)
        .Field("min", &SynchronizeRotation::min)
        .Field("defaultPos", &SynchronizeRotation::defaultPos)
        .Field("isInvertRotate", &SynchronizeRotation::isInvertRotate)
        .Field("_IsAffectedToUserSetting", &SynchronizeRotation::_IsAffectedToUserSetting);
}

void SynchronizeRotation::OnBeat() {
    SoundSyncer::OnBeat();
    ReplaceMove(RotationSpeed(max));
}

void SynchronizeRotation::OnUpdate() {
    float angle = defaultPos * stage::Time::deltaTime();
    // Only the step is negated, so `defaultPos`, `max` and `min` keep their signs: 90 degrees per
    // second over 0.02 s turns by -1.8 degrees.
    if (isInvertRotate) angle = -angle;
    stage::Transform& t = transform();
    t.SetLocalRotation(t.localRotation() * stage::Quaternion::AngleAxis(angle, {0, 0, 1}));

    SoundSyncer::OnUpdate();
    if (m_IsBeat) return;
    defaultPos = defaultPos + (min - defaultPos) * RestStep(TotalTimeT);
}

stage::Task SynchronizeRotation::RotationSpeed(float _target) {
    return FloatMove(
        _target, [this] { return defaultPos; }, [this](float speed) { defaultPos = speed; });
}
