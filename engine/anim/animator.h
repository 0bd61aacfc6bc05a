// stage — Animator: plays the states of a controller on the objects below it.
//
//   animator.controller = controllerAsset;     // or "controller": "animators/panel.json"
//   animator.Play("SlideIn");                  // restarts the state from its first frame
//
// Each frame's animation phase (phase 9) advances the playing state by the frame's game
// time × the animator's speed × the state's speed, and writes every curve of the state at
// that time: looping states wrap around, the others hold their last frame. Game time stands
// still at time scale 0, and so do animators. A state played during a frame is first
// written at its time 0 in that frame's animation phase.
//
// The first time the animator is enabled with nothing played yet, it plays the controller's
// default state (or in its first animation phase with a controller, if it had none then). A
// disabled animator writes nothing (its objects keep their last values). Curves whose object or
// component is missing are skipped, with one warning per Play. Main thread.
#pragma once

#include <string>
#include <vector>

#include "engine/anim/animated_property.h"
#include "engine/anim/animator_controller.h"
#include "engine/core/component.h"
#include "engine/core/engine.h"

namespace stage {

class Animator : public Component {
    STAGE_COMPONENT(Animator, Component)

  public:
    Ref<AnimatorController> controller;
    float speed = 1;

    // Starts `state` from its beginning (also when it is already playing). An unknown state
    // is logged and the current one goes on.
    void Play(const std::string& state);
    void SetSpeed(float value) { speed = value; }
    // The playing state's name; empty before anything played.
    const std::string& currentState() const { return stateName_; }
    // Seconds into the playing state (after wrapping or clamping).
    float stateTime() const { return time_; }

    // The animation phase's work for this animator: advance by `deltaTime` and write.
    void Advance(float deltaTime);

  protected:
    void OnEnable() override;
    void OnDisable() override;

  private:
    struct Binding {
        Ref<GameObject> object;
        Ref<Component> component;  // empty for GameObject properties
        PropertyWriter write;
        const AnimationCurve* curve = nullptr;
    };
    void Bind(const AnimatorState& state);
    void Write();

    std::string stateName_;
    float time_ = 0;
    bool fresh_ = false;  // played since the last animation phase: write time 0 first
    ObjectId boundController_;
    std::vector<Binding> bindings_;
    const AnimatorState* state_ = nullptr;
};

// The animation phase: advances every enabled animator on an active object, in the order
// they were enabled. An engine service, made when the first animator is enabled.
class AnimatorSystem {
  public:
    explicit AnimatorSystem(Engine& engine);
    ~AnimatorSystem();
    AnimatorSystem(const AnimatorSystem&) = delete;
    AnimatorSystem& operator=(const AnimatorSystem&) = delete;

    void Add(Animator& animator);
    void Remove(Animator& animator);
    void Step();

  private:
    Engine& engine_;
    Engine::PhaseHandlerId handler_ = 0;
    std::vector<Ref<Animator>> animators_;
};

}  // namespace stage
