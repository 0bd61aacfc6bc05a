/*
 * Ramps the local scale toward `max` on a beat and eases it to `min` between beats. The move
 * interpolates a full vector whatever the axis, and `axiss` is applied only when a value is
 * written.
 */
#include "src/beat/synchronize_scale.h"

STAGE_REGISTER(SynchronizeScale) {
    type.Field("max", &SynchronizeScale::max)
        .Field("min", &SynchronizeScale::min)
        .Field("axiss", &SynchronizeScale::axiss)
        .Field("_IsAffectedToUserSetting", &SynchronizeScale::_IsAffectedToUserSetting);
}

void SynchronizeScale::OnBeat() {
    SoundSyncer::OnBeat();
    ReplaceMove(MoveToScale(max));
}

void SynchronizeScale::OnUpdate() {
    SoundSyncer::OnUpdate();
    if (m_IsBeat) return;
    stage::Vector3 scale = transform().localScale();
    transform().SetLocalScale(scale + (min - scale) * RestStep(TotalTimeT));
}

stage::Task SynchronizeScale::MoveToScale(stage::Vector3 _target) {
    return VectorMove(
        _target, [this] { return transform().localScale(); },
        [this](stage::Vector3 r) {
            // Read on each write, so changing `axiss` takes effect in the middle of a move. Axes
            // left out are set to `min`, not left as they were: with Axis::x, min (1, 1, 1) and
            // r.x 1.005 the scale becomes (1.005, 1, 1), which drops any leftover y or z from an
            // earlier pulse.
            switch (axiss) {
                case Axis::XYZ:
                    transform().SetLocalScale(r);
                    break;
                case Axis::x:
                    transform().SetLocalScale({r.x, min.y, min.z});
                    break;
                case Axis::y:
                    transform().SetLocalScale({min.x, r.y, min.z});
                    break;
                case Axis::z:
                    transform().SetLocalScale({min.x, min.y, r.z});
                    break;
                default:
                    break;  // an unknown axis writes nothing; the move still runs its course
            }
        });
}
