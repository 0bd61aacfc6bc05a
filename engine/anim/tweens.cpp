/*
 * Builds the ready-made tweens on top of TweenSystem::Add. Each one passes a begin function that
 * reads the start value and returns a second function that mixes from start to end and writes the
 * result. Both closures outlive the call, so they capture a Ref or copies, never the reference
 * parameters.
 */
#include "engine/anim/tweens.h"

#include "engine/core/engine.h"

namespace stage {

TweenHandle Tweens::LocalPosition(Transform& transform, Vector3 to, float duration) {
    Ref<Transform> target(transform);
    return TweenSystem::Current().Add(transform, duration, [target, to]() -> TweenSystem::Apply {
        // Dereferenced unchecked because begin runs only while the target exists: in Add, with the
        // caller's object, or in Step, just after the target was resolved.
        Vector3 from = target->localPosition();
        return [target, from, to](float t) {
            // Checked on every write, since the object may be gone by then.
            if (Transform* tr = target.Get()) tr->SetLocalPosition(detail::Mix(from, to, t));
        };
    });
}

TweenHandle Tweens::AnchoredPosition(RectTransform& rect, Vector2 to, float duration) {
    Ref<RectTransform> target(rect);
    return TweenSystem::Current().Add(rect, duration, [target, to]() -> TweenSystem::Apply {
        Vector2 from = target->anchoredPosition();
        return [target, from, to](float t) {
            if (RectTransform* rt = target.Get()) rt->SetAnchoredPosition(detail::Mix(from, to, t));
        };
    });
}

TweenHandle Tweens::Scale(Transform& transform, Vector3 to, float duration) {
    Ref<Transform> target(transform);
    return TweenSystem::Current().Add(transform, duration, [target, to]() -> TweenSystem::Apply {
        Vector3 from = target->localScale();
        return [target, from, to](float t) {
            if (Transform* tr = target.Get()) tr->SetLocalScale(detail::Mix(from, to, t));
        };
    });
}

// Animates one axis and leaves the others to other tweens. With x going 1 to 0 and y going 1 to 2,
// both linear, the two tweens together give (0.5, 1.5) halfway. An axis other than 0 or 1 means z.
TweenHandle Tweens::ScaleAxis(Transform& transform, int axis, float to, float duration) {
    Ref<Transform> target(transform);
    // Returns a reference into the vector passed in, so the same helper both reads the start value
    // and assigns the new one.
    auto component = [axis](Vector3& v) -> float& {
        return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
    };
    return TweenSystem::Current().Add(
        transform, duration, [target, to, component]() -> TweenSystem::Apply {
            Vector3 start = target->localScale();
            float from = component(start);
            return [target, from, to, component](float t) {
                if (Transform* tr = target.Get()) {
                    Vector3 s =
                        tr->localScale();  // the other axes may be moving under other tweens
                    component(s) = detail::Mix(from, to, t);
                    tr->SetLocalScale(s);
                }
            };
        });
}

// `owner` is used only to end or find the tween and is not passed to get or set; whatever those
// capture must live at least as long as it does. After a delay, get is called a second time for a
// fresh start value.
TweenHandle Tweens::Value(const Object& owner, std::function<float()> get,
                          std::function<void(float)> set, float to, float duration) {
    return TweenSystem::Current().Add(owner, duration, [get, set, to]() -> TweenSystem::Apply {
        float from = get();
        return [set, from, to](float t) { set(detail::Mix(from, to, t)); };
    });
}

TweenHandle Tweens::Value(const Object& owner, float from, float to, float duration,
                          std::function<void(float)> onUpdate) {
    return TweenSystem::Current().Add(
        owner, duration, [from, to, onUpdate]() -> TweenSystem::Apply {
            // The start is fixed, so running begin again after a delay changes nothing.
            return [from, to, onUpdate](float t) { onUpdate(detail::Mix(from, to, t)); };
        });
}

// Matches the exact object the tween was made on: a Scale tween belongs to its Transform, so pass
// that Transform here. FindService is used so that killing or asking does not create the system;
// without one there is nothing to stop.
void Tweens::Kill(const Object& target) {
    if (auto* system = Engine::Current().FindService<TweenSystem>()) system->KillTweensOf(target);
}

bool Tweens::IsTweening(const Object& target) {
    auto* system = Engine::Current().FindService<TweenSystem>();
    return system && system->IsTweening(target);
}

}  // namespace stage
