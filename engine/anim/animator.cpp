/*
 * Plays a controller's states by sampling their curves each frame and writing the values to
 * objects and components. Play selects a state and Bind resolves its curves into writers; after
 * that AnimatorSystem calls Advance in the Animation phase, which moves the time and has Write
 * apply every binding. Animators join the system's list when enabled and leave it when disabled.
 * State and curve pointers lead into the controller, so Advance checks that it is still the bound
 * one before using them.
 */
#include "engine/anim/animator.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/time.h"

namespace stage {

STAGE_REGISTER(Animator) {
    type.Field("controller", &Animator::controller)
        .Field("speed", &Animator::speed)
        .Operation("Play", &Animator::Play)
        .Operation("SetSpeed", &Animator::SetSpeed);
}

void Animator::OnEnable() {
    Engine::Current().Service<AnimatorSystem>().Add(*this);
    // Only an animator that has never played starts the default state here; one that is enabled
    // again keeps its state and time.
    if (stateName_.empty())
        if (AnimatorController* c = controller.Get(); c && !c->defaultState().empty())
            Play(c->defaultState());
}

void Animator::OnDisable() {
    // The engine or the system may already be gone at shutdown, so neither is assumed or created
    // here.
    if (Engine::Exists())
        if (auto* system = Engine::Current().FindService<AnimatorSystem>()) system->Remove(*this);
}

void Animator::Play(const std::string& state) {
    AnimatorController* c = controller.Get();
    const AnimatorState* found = c ? c->FindState(state) : nullptr;
    // An unknown state leaves whatever was playing untouched.
    if (!found) {
        Log::Warning("Animator on '" + gameObject().name() + "': " +
                     (c ? "the controller has no state '" + state + "'"
                        : "no controller to play '" + state + "'"));
        return;
    }
    stateName_ = state;
    time_ = 0;
    // Makes the next Advance write the state at time 0 instead of first stepping past it.
    fresh_ = true;
    Bind(*found);
}

// Resolves each curve to its target and writer. A curve that can't be resolved is skipped and the
// rest still play; the reasons are gathered into one warning. Time is left alone, so a rebind
// carries on from the same moment.
void Animator::Bind(const AnimatorState& state) {
    state_ = &state;
    boundController_ = controller.id();
    bindings_.clear();
    std::vector<std::string> missing;
    for (const AnimatorCurve& curve : state.curves) {
        GameObject* object = curve.path.empty() ? &gameObject() : gameObject().Find(curve.path);
        if (!object) {
            missing.push_back("no object '" + curve.path + "'");
            continue;
        }
        Component* component = nullptr;
        if (curve.component != "GameObject") {
            component = object->GetComponentByTypeName(curve.component);
            if (!component) {
                missing.push_back("no " + curve.component + " on '" + object->name() + "'");
                continue;
            }
        }
        std::string problem;
        PropertyWriter write = FindPropertyWriter(curve.component, curve.property, problem);
        if (!write) {
            missing.push_back(problem);
            continue;
        }
        // The binding points at the curve inside the controller's state, so it is valid only as
        // long as that state is.
        bindings_.push_back(
            {Ref<GameObject>(object), Ref<Component>(component), std::move(write), &curve.curve});
    }
    if (!missing.empty()) {
        std::string text;
        for (auto& m : missing) text += (text.empty() ? "" : "; ") + m;
        Log::Warning("Animator on '" + gameObject().name() + "': state '" + state.name +
                     "' skips curves: " + text);
    }
}

void Animator::Advance(float deltaTime) {
    if (stateName_.empty()) {
        // A controller given after the animator was enabled starts in its default state.
        AnimatorController* c = controller.Get();
        if (!c || c->defaultState().empty()) return;
        Play(c->defaultState());
    }
    if (!state_) return;
    // The controller went away (unloaded) or was replaced: rebind or stop.
    if (controller.id() != boundController_ || !controller) {
        AnimatorController* c = controller.Get();
        const AnimatorState* state = c ? c->FindState(stateName_) : nullptr;
        if (!state) {
            // The state name stays set, so later frames stop at the `state_` check above until
            // Play is called again.
            state_ = nullptr;
            bindings_.clear();
            return;
        }
        Bind(*state);
    }
    if (fresh_) {
        fresh_ = false;
    } else {
        time_ += deltaTime * speed * state_->speed;
        float length = state_->length;
        // A state without length holds time 0; fmod by zero would give NaN.
        if (length <= 0) {
            time_ = 0;
        } else if (state_->loop) {
            // With length 2, a time of 2.2 wraps to 0.2. Played backwards, -0.2 stays negative
            // after fmod and the next line lifts it to 1.8.
            time_ = std::fmod(time_, length);
            if (time_ < 0) time_ += length;
        } else {
            // A state that doesn't loop stops at its end, or at 0 when played backwards, and keeps
            // writing that value each frame.
            time_ = std::clamp(time_, 0.0f, length);
        }
    }
    Write();
}

void Animator::Write() {
    for (const Binding& binding : bindings_) {
        GameObject* object = binding.object.Get();
        if (!object) continue;
        Component* component = nullptr;
        // A null id marks a curve on the GameObject itself; an id that no longer resolves means
        // the component is gone, and its curve is skipped.
        if (!binding.component.id().IsNull()) {
            component = binding.component.Get();
            if (!component) continue;
        }
        binding.write(*object, component, binding.curve->Evaluate(time_));
    }
}

AnimatorSystem::AnimatorSystem(Engine& engine) : engine_(engine) {
    handler_ = engine_.AddPhaseHandler(FramePhase::Animation, "animators", [this] { Step(); });
}

AnimatorSystem::~AnimatorSystem() {
    // The handler captures `this`, so it must not outlive the system.
    engine_.RemovePhaseHandler(handler_);
}

void AnimatorSystem::Add(Animator& animator) {
    if (std::find(animators_.begin(), animators_.end(), Ref<Animator>(animator)) ==
        animators_.end())
        animators_.emplace_back(animator);
}

void AnimatorSystem::Remove(Animator& animator) {
    std::erase(animators_, Ref<Animator>(animator));
}

void AnimatorSystem::Step() {
    float delta = engine_.time().deltaTime;
    // Copied: a curve that deactivates an object removes its animators from the list.
    std::vector<Ref<Animator>> current = animators_;
    for (auto& ref : current) {
        Animator* animator = ref.Get();
        // An animator disabled by an earlier one in this step is still in the copy, so it is
        // checked again here.
        if (!animator || !animator->isActiveAndEnabled()) continue;
        Engine::Guard(*animator, "animation", [&] { animator->Advance(delta); });
    }
    // Drops references to animators that no longer exist.
    std::erase_if(animators_, [](const Ref<Animator>& ref) { return !ref; });
}

}  // namespace stage
