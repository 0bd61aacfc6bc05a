/*
 * Shakes the object in x and y around its starting place, with a reach of `scaleQty` that beats
 * raise and the easing lowers.
 */
#include "src/beat/synchronize_vibration.h"

STAGE_REGISTER(SynchronizeVibration) {
    type.Field("max", &SynchronizeVibration::max)
        .Field("min", &SynchronizeVibration::min)
        .Field("_IsAffectedToUserSetting", &SynchronizeVibration::_IsAffectedToUserSetting);
}

void SynchronizeVibration::OnStart() {
    // The fixed centre of the shake; offsets are added to it and not to the last position, so the
    // object cannot drift away.
    currPos = transform().localPosition();
}

void SynchronizeVibration::OnBeat() {
    SoundSyncer::OnBeat();
    ReplaceMove(ObjectVibration(max));
}

void SynchronizeVibration::OnUpdate() {
    stage::Vector3 p = stage::Random::insideUnitSphere();
    float z = transform().localPosition().z;
    // With a centre x of 5, p.x -0.5 and scaleQty 0.2, x becomes 4.9. z is read back, so depth
    // changes made elsewhere survive, while outside changes to x and y are overwritten.
    transform().SetLocalPosition({currPos.x + p.x * scaleQty, currPos.y + p.y * scaleQty, z});

    SoundSyncer::OnUpdate();
    if (m_IsBeat) return;
    scaleQty = scaleQty + (min - scaleQty) * RestStep(TotalTimeT);
}

stage::Task SynchronizeVibration::ObjectVibration(float _target) {
    return FloatMove(
        _target, [this] { return scaleQty; }, [this](float amount) { scaleQty = amount; });
}
