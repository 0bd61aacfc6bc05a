/*
 * Pulses the gradient's offsets and rotation, with a separate task for each property. A beat
 * restarts the tasks of the switched-on properties, and OnUpdate eases the same properties back
 * once m_IsBeat is clear. Rotation has two forms: the pulsed value is either the gradient's own
 * angle or the spin speed in `current`, which OnUpdate turns into an angle on every update, beat
 * or not.
 */
#include "src/beat/synchronize_ui_gradient.h"

STAGE_REGISTER(SynchronizeUIGradient) {
    type.Field("IsSynchronizeOffset", &SynchronizeUIGradient::IsSynchronizeOffset)
        .Field("IsSynchronizeVerticleHorizontalOffset",
               &SynchronizeUIGradient::IsSynchronizeVerticleHorizontalOffset)
        .Field("IsSynchronizeRotation", &SynchronizeUIGradient::IsSynchronizeRotation)
        .Field("IsSynchronizeTwoColor", &SynchronizeUIGradient::IsSynchronizeTwoColor)
        .Field("IsSynchronizeFourColor", &SynchronizeUIGradient::IsSynchronizeFourColor)
        .Field("maxGradiant", &SynchronizeUIGradient::maxGradiant)
        .Field("minGradiant", &SynchronizeUIGradient::minGradiant)
        .Field("maxVhOffset", &SynchronizeUIGradient::maxVhOffset)
        .Field("minVgOffset", &SynchronizeUIGradient::minVgOffset)
        .Field("rotatinType", &SynchronizeUIGradient::rotatinType)
        .Field("gradiantRotateMax", &SynchronizeUIGradient::gradiantRotateMax)
        .Field("gradiantRotateMin", &SynchronizeUIGradient::gradiantRotateMin)
        .Field("_IsAffectedToUserSetting", &SynchronizeUIGradient::_IsAffectedToUserSetting);
}

namespace {
// Lets the two-axis offset use VectorMove, which works on Vector3; z stays 0 and is dropped again
// on writing.
stage::Vector3 Widen(stage::Vector2 v) {
    return {v.x, v.y, 0};
}
}  // namespace

void SynchronizeUIGradient::OnBeat() {
    SoundSyncer::OnBeat();
    if (IsSynchronizeOffset) {
        // The earlier move is stopped first, or two moves would write the same offset. Each
        // property has its own handle, so restarting one leaves the others running.
        StopTask(offsetMove_);
        offsetMove_ = StartTask(OffsetMove(maxGradiant));
    }
    if (IsSynchronizeVerticleHorizontalOffset) {
        StopTask(offset2Move_);
        offset2Move_ = StartTask(VerticalHorizontalOffsetMove(maxVhOffset));
    }
    if (IsSynchronizeRotation) {
        StopTask(rotationMove_);
        rotationMove_ = StartTask(RotationMove(gradiantRotateMax));
    }
}

void SynchronizeUIGradient::OnUpdate() {
    stage::UIGradient* g = gradient();
    if (g && IsSynchronizeRotation && rotatinType == RotationType::BySpeed) {
        // The spin wraps: an angled gradient past 180 jumps back to -180 before it advances.
        const auto direction = g->direction();
        // With a stored angle of 181, a speed of 90 and a frame of 0.1 s, the rotation is set to
        // -180 and then advances to -171.
        if ((direction == stage::GradientDirection::Angle ||
             direction == stage::GradientDirection::Diagonal) &&
            g->storedAngle() > 180)
            g->SetRotation(rotaionVal);
        // Runs before the m_IsBeat test below, so the spin goes on during a beat, when its speed
        // is being raised.
        g->SetRotation(g->rotation() + stage::Time::deltaTime() * current);
    }

    SoundSyncer::OnUpdate();
    if (m_IsBeat) return;

    const float s = RestStep(TotalTimeT);
    // The speed is kept in this component, so it eases even without a gradient; that is why the
    // null check comes after it.
    if (IsSynchronizeRotation && rotatinType == RotationType::BySpeed)
        current = current + (gradiantRotateMin - current) * s;
    if (!g) return;
    if (IsSynchronizeOffset) g->SetOffset(g->offset() + (minGradiant - g->offset()) * s);
    if (IsSynchronizeVerticleHorizontalOffset)
        g->SetOffset2(g->offset2() + (minVgOffset - g->offset2()) * s);
    // Left out for BySpeed, where easing the angle toward `gradiantRotateMin` would fight the spin
    // and mistake a speed for an angle.
    if (IsSynchronizeRotation && rotatinType != RotationType::BySpeed) {
        const float angle = g->rotation();
        g->SetRotation(angle + (gradiantRotateMin - angle) * s);
    }
}

stage::Task SynchronizeUIGradient::EndAtOnce() {
    m_IsBeat = false;
    // Makes this function a coroutine, so that it yields a task although it never waits.
    co_return;
}

stage::Task SynchronizeUIGradient::OffsetMove(float _target) {
    // The switch is checked here as well as in OnBeat because this method is public and can be
    // called directly.
    if (!IsSynchronizeOffset) return EndAtOnce();
    return MoveComponentFloat<stage::UIGradient>(
        _target, [](stage::UIGradient& g) { return g.offset(); },
        [](stage::UIGradient& g, float v) { g.SetOffset(v); });
}

stage::Task SynchronizeUIGradient::VerticalHorizontalOffsetMove(stage::Vector2 _target) {
    if (!IsSynchronizeVerticleHorizontalOffset) return EndAtOnce();
    return VectorMove(
        Widen(_target),
        [this] {
            // Fetched on each call, so a gradient that disappears during the move reads as zero
            // and is not written.
            stage::UIGradient* g = gradient();
            return g ? Widen(g->offset2()) : stage::Vector3{};
        },
        [this](stage::Vector3 v) {
            if (stage::UIGradient* g = gradient()) g->SetOffset2({v.x, v.y});
        });
}

stage::Task SynchronizeUIGradient::RotationMove(float _target) {
    if (!IsSynchronizeRotation) return EndAtOnce();
    // The form is fixed when the move is created; changing `rotatinType` later does not redirect a
    // running move.
    if (rotatinType == RotationType::BySpeed)
        return FloatMove(
            _target, [this] { return current; }, [this](float v) { current = v; });
    return MoveComponentFloat<stage::UIGradient>(
        _target, [](stage::UIGradient& g) { return g.rotation(); },
        [](stage::UIGradient& g, float v) { g.SetRotation(v); });
}
