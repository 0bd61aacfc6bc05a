// stage — the everyday tweens: position, scale, colour, opacity and any float.
//
//   Tweens::Scale(button.transform(), Vector3::one(), 0.3f).SetIgnoreTimeScale();
//   Tweens::Alpha(canvasGroup, 0, 0.5f).OnComplete([] { ... });
//
// Each reads the start value from the target when it starts and writes through the target's
// own setters, re-resolving the target every step (see tween_system.h for the rules).
#pragma once

#include <concepts>

#include "engine/anim/tween_system.h"
#include "engine/core/color.h"
#include "engine/core/rect_transform.h"
#include "engine/core/transform.h"

namespace stage {

// A graphic: anything with a colour (images, texts, raw images).
template <class G>
concept HasColor = requires(G& g, Color c) {
    { g.color() } -> std::convertible_to<Color>;
    g.SetColor(c);
};

// A group opacity: anything with an alpha of its own.
template <class G>
concept HasAlpha = requires(G& g, float a) {
    { g.alpha() } -> std::convertible_to<float>;
    g.SetAlpha(a);
};

namespace detail {
// Exactly `to` at the end, whatever rounding the lerp does.
template <class V>
V Mix(const V& from, const V& to, float t) {
    return t >= 1.0f ? to : from + (to - from) * t;
}
}  // namespace detail

class Tweens {
  public:
    static TweenHandle LocalPosition(Transform& transform, Vector3 to, float duration);
    static TweenHandle AnchoredPosition(RectTransform& rect, Vector2 to, float duration);
    static TweenHandle Scale(Transform& transform, Vector3 to, float duration);
    static TweenHandle Scale(Transform& transform, float to, float duration) {
        return Scale(transform, Vector3{to, to, to}, duration);
    }
    static TweenHandle ScaleX(Transform& transform, float to, float duration) {
        return ScaleAxis(transform, 0, to, duration);
    }
    static TweenHandle ScaleY(Transform& transform, float to, float duration) {
        return ScaleAxis(transform, 1, to, duration);
    }
    static TweenHandle ScaleZ(Transform& transform, float to, float duration) {
        return ScaleAxis(transform, 2, to, duration);
    }

    // Any float, through a getter and a setter; `owner` decides the tween's lifetime.
    static TweenHandle Value(const Object& owner, std::function<float()> get,
                             std::function<void(float)> set, float to, float duration);
    // From a fixed start to an end, reporting each value.
    static TweenHandle Value(const Object& owner, float from, float to, float duration,
                             std::function<void(float)> onUpdate);

    template <class G>
    requires HasColor<G> && std::derived_from<G, Object>
    static TweenHandle ColorOf(G& graphic, Color to, float duration) {
        Ref<G> target(graphic);
        return TweenSystem::Current().Add(graphic, duration, [target, to]() -> TweenSystem::Apply {
            Color from = target->color();
            return [target, from, to](float t) {
                if (G* g = target.Get()) g->SetColor(detail::Mix(from, to, t));
            };
        });
    }

    // The alpha of a group opacity, or of a graphic's colour.
    template <class G>
    requires(HasAlpha<G> || HasColor<G>) && std::derived_from<G, Object> static TweenHandle
        Alpha(G& target, float to, float duration) {
        Ref<G> ref(target);
        return TweenSystem::Current().Add(target, duration, [ref, to]() -> TweenSystem::Apply {
            if constexpr (HasAlpha<G>) {
                float from = ref->alpha();
                return [ref, from, to](float t) {
                    if (G* g = ref.Get()) g->SetAlpha(detail::Mix(from, to, t));
                };
            } else {
                float from = ref->color().a;
                return [ref, from, to](float t) {
                    if (G* g = ref.Get())
                        g->SetColor(g->color().WithAlpha(detail::Mix(from, to, t)));
                };
            }
        });
    }

    // Stops every tween of `target`, without completion callbacks.
    static void Kill(const Object& target);
    static bool IsTweening(const Object& target);

  private:
    static TweenHandle ScaleAxis(Transform& transform, int axis, float to, float duration);
};

}  // namespace stage
