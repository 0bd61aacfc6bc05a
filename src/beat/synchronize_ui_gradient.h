// SynchronizeUIGradient — pulses up to three properties of the UI gradient on its object,
// each behind its own switch: the offset (`maxGradiant` / `minGradiant`), the two-axis offset
// (`maxVhOffset` / `minVgOffset`) and the rotation (`gradiantRotateMax` / `gradiantRotateMin`).
// With `rotatinType` BySpeed the gradient spins every frame and the beat pulses its spin
// speed; with Inherent the angle itself pulses. A beat starts one move per switched-on
// property; they run side by side, and the first to end lets the rest easing resume for all.
// Without a UI gradient on its object it drives nothing.
#pragma once

#include "engine/ui/ui_gradient.h"
#include "src/beat/sound_syncer.h"
#include "src/shared/shared_types.h"

class SynchronizeUIGradient : public SoundSyncer {
    STAGE_COMPONENT(SynchronizeUIGradient, SoundSyncer)

  public:
    bool IsSynchronizeOffset = false;
    bool IsSynchronizeVerticleHorizontalOffset = false;
    bool IsSynchronizeRotation = false;
    bool IsSynchronizeTwoColor = false;
    bool IsSynchronizeFourColor = false;
    float maxGradiant = 0;
    float minGradiant = 0;
    stage::Vector2 maxVhOffset;
    stage::Vector2 minVgOffset;
    RotationType rotatinType = RotationType::BySpeed;
    float gradiantRotateMax = 0;
    float gradiantRotateMin = 0;
    bool _IsAffectedToUserSetting = false;

    void OnBeat() override;
    void OnUpdate() override;
    stage::Task OffsetMove(float _target);
    stage::Task VerticalHorizontalOffsetMove(stage::Vector2 _target);
    stage::Task RotationMove(float _target);

    float spinSpeed() const { return current; }

  private:
    stage::UIGradient* gradient() { return GetComponent<stage::UIGradient>(); }
    // A move whose switch is off ends at once, letting the rest easing resume.
    stage::Task EndAtOnce();

    float current = 0;
    float rotaionVal = -180;
    stage::TaskHandle offsetMove_;
    stage::TaskHandle offset2Move_;
    stage::TaskHandle rotationMove_;
};
