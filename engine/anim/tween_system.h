// stage — tweens: a value moved from where it is to a target over a duration.
//
// The tween system is an engine service (Engine::Service<TweenSystem>()), stepped in the
// tween phase (phase 8): scaled tweens on game time, unscaled ones on real time, so that
// interface animations keep running at time scale 0. After every tween has stepped, the
// completion callbacks of those that finished run, in the order the tweens were made.
//
// Rules (main thread only):
// - A tween reads its start value when it is made (or when its delay ends) and first moves in
//   the next tween phase; at its end the value is exactly the target.
// - A tween whose target object is destroyed stops quietly: no more writes, no callback.
// - Kill(target) stops every tween of that object, without callbacks.
// - The default easing is out-quad.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/anim/easing.h"
#include "engine/core/ref.h"

namespace stage {

class Engine;
class TweenSystem;

// A weak handle to a tween, for chaining settings right after making it:
//   Tweens::ScaleY(panel, 0, 0.3f).SetIgnoreTimeScale().OnComplete([=] { ... });
// Calls on a handle whose tween has ended do nothing.
class TweenHandle {
  public:
    TweenHandle() = default;

    TweenHandle& SetEase(Ease ease);
    TweenHandle& SetIgnoreTimeScale(bool ignore = true);
    TweenHandle& SetDelay(float seconds);
    TweenHandle& OnComplete(std::function<void()> callback);
    void Kill();
    bool isActive() const;
    std::uint64_t id() const { return id_; }

  private:
    friend class TweenSystem;
    TweenHandle(TweenSystem* system, std::uint64_t id) : system_(system), id_(id) {}
    TweenSystem* system_ = nullptr;
    std::uint64_t id_ = 0;
};

class TweenSystem {
  public:
    explicit TweenSystem(Engine& engine);
    ~TweenSystem();
    TweenSystem(const TweenSystem&) = delete;
    TweenSystem& operator=(const TweenSystem&) = delete;

    // The running engine's tween system, made on first use.
    static TweenSystem& Current();

    // The general form: `begin` reads the start value when the tween starts (it returns the
    // function that applies eased progress 0..1). Everything else builds on this.
    using Apply = std::function<void(float easedProgress)>;
    TweenHandle Add(const Object& target, float duration, std::function<Apply()> begin);

    void Kill(std::uint64_t id);
    void KillTweensOf(const Object& target);
    bool IsTweening(const Object& target) const;
    std::size_t activeCount() const;

    // The tween phase.
    void Step();

  private:
    friend class TweenHandle;
    struct Tween {
        std::uint64_t id = 0;
        RefBase target;
        float duration = 0;
        float delay = 0;
        float elapsed = 0;
        Ease ease = Ease::OutQuad;
        bool unscaled = false;
        bool started = false;
        bool finished = false;
        bool killed = false;
        std::int64_t madeInFrame = 0;
        std::function<Apply()> begin;
        Apply apply;
        std::function<void()> onComplete;
    };
    Tween* Find(std::uint64_t id);
    const Tween* Find(std::uint64_t id) const;

    Engine& engine_;
    std::vector<std::unique_ptr<Tween>> tweens_;
    std::uint64_t nextId_ = 1;
    std::uint64_t handlerId_ = 0;
};

}  // namespace stage
