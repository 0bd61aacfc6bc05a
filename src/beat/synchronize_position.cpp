/*
 * Bobs the object up on a beat and lets it settle between beats, changing only the y of its local
 * position.
 */
#include "src/beat/synchronize_position.h"

STAGE_REGISTER(SynchronizePosition) {
    type.Field("max", &SynchronizePosition::max)
        .Field("min", &SynchronizePosition::min)
        .Field("_IsAffectedToUserSetting", &SynchronizePosition::_IsAffectedToUserSetting);
}

void SynchronizePosition::OnBeat() {
    SoundSyncer::OnBeat();
    ReplaceMove(MoveToPosition(max));
}

void SynchronizePosition::OnUpdate() {
    SoundSyncer::OnUpdate();
    if (m_IsBeat) return;
    stage::Vector3 p = transform().localPosition();
    p.y = p.y + (min - p.y) * RestStep(TotalTimeT);
    transform().SetLocalPosition(p);
}

stage::Task SynchronizePosition::MoveToPosition(float _target) {
    return FloatMove(
        _target, [this] { return transform().localPosition().y; },
        [this](float y) {
            // The position is read afresh for every write, so x and z keep what other code has set
            // since the move began.
            stage::Vector3 p = transform().localPosition();
            p.y = y;
            transform().SetLocalPosition(p);
        });
}
