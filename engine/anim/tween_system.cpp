/*
 * Owns the running tweens and moves them once per frame from a handler registered for the tween
 * phase. Add captures a start value and returns a handle holding an id; the handle's setters look
 * the tween up by that id on each call and do nothing once it has ended. Killing and finishing
 * only set flags, and Step erases flagged tweens after its loop, so callbacks may kill or add
 * tweens while it iterates.
 */
#include "engine/anim/tween_system.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace stage {

TweenHandle& TweenHandle::SetEase(Ease ease) {
    if (system_)
        if (auto* t = system_->Find(id_)) t->ease = ease;
    return *this;
}

TweenHandle& TweenHandle::SetIgnoreTimeScale(bool ignore) {
    if (system_)
        if (auto* t = system_->Find(id_)) t->unscaled = ignore;
    return *this;
}

TweenHandle& TweenHandle::SetDelay(float seconds) {
    // Accepted only until the tween has advanced; a negative delay counts as 0.
    if (system_)
        if (auto* t = system_->Find(id_); t && t->elapsed == 0) t->delay = std::max(0.0f, seconds);
    return *this;
}

TweenHandle& TweenHandle::OnComplete(std::function<void()> callback) {
    if (system_)
        if (auto* t = system_->Find(id_)) t->onComplete = std::move(callback);
    return *this;
}

void TweenHandle::Kill() {
    if (system_) system_->Kill(id_);
}

bool TweenHandle::isActive() const {
    return system_ && system_->Find(id_) != nullptr;
}

TweenSystem::TweenSystem(Engine& engine) : engine_(engine) {
    handlerId_ = engine_.AddPhaseHandler(FramePhase::Tweens, "tweens", [this] { Step(); });
}

TweenSystem::~TweenSystem() {
    // The handler captures this, so it must be removed before the system goes away.
    engine_.RemovePhaseHandler(handlerId_);
}

TweenSystem& TweenSystem::Current() {
    return Engine::Current().Service<TweenSystem>();
}

TweenHandle TweenSystem::Add(const Object& target, float duration, std::function<Apply()> begin) {
    auto tween = std::make_unique<Tween>();
    tween->id = nextId_++;
    tween->target = RefBase(target.id());
    tween->duration = std::max(0.0f, duration);
    tween->begin = std::move(begin);
    // Made inside a frame, it first moves in the next one (a tween made in Update this
    // frame must not also be stepped by this frame's tween phase).
    tween->madeInFrame =
        engine_.insideFrame() ? engine_.time().frameCount : engine_.time().frameCount - 1;
    // Reads the start value now; if begin throws, nothing has been stored yet. With a delay, Step
    // calls begin again, so it must tolerate running twice.
    tween->apply = tween->begin();
    tween->started = true;
    std::uint64_t id = tween->id;
    tweens_.push_back(std::move(tween));
    return TweenHandle(this, id);
}

TweenSystem::Tween* TweenSystem::Find(std::uint64_t id) {
    for (auto& t : tweens_)
        if (t->id == id && !t->killed && !t->finished) return t.get();
    return nullptr;
}

const TweenSystem::Tween* TweenSystem::Find(std::uint64_t id) const {
    return const_cast<TweenSystem*>(this)->Find(id);
}

void TweenSystem::Kill(std::uint64_t id) {
    if (auto* t = Find(id)) t->killed = true;
}

void TweenSystem::KillTweensOf(const Object& target) {
    for (auto& t : tweens_)
        if (t->target.id() == target.id()) t->killed = true;
}

bool TweenSystem::IsTweening(const Object& target) const {
    return std::any_of(tweens_.begin(), tweens_.end(), [&](const auto& t) {
        return !t->killed && !t->finished && t->target.id() == target.id();
    });
}

std::size_t TweenSystem::activeCount() const {
    return std::count_if(tweens_.begin(), tweens_.end(),
                         [](const auto& t) { return !t->killed && !t->finished; });
}

void TweenSystem::Step() {
    const FrameTime& time = engine_.time();
    std::vector<std::function<void()>> completions;
    // The count is fixed up front, so tweens added by a setter during the loop wait for a later
    // frame. They may reallocate the vector, but `t` stays valid because each tween is a separate
    // heap object.
    const std::size_t count = tweens_.size();
    for (std::size_t i = 0; i < count; ++i) {
        Tween& t = *tweens_[i];
        if (t.killed || t.finished || t.madeInFrame >= time.frameCount) continue;
        if (!Object::Resolve(t.target.id())) {
            t.killed = true;  // the target is gone: stop quietly
            continue;
        }
        float dt = t.unscaled ? time.unscaledDeltaTime : time.deltaTime;
        try {
            if (t.delay > 0) {
                // Frame steps are floats; a delay that is over to within a microsecond is over.
                t.delay -= dt;
                if (t.delay > 1e-6f) continue;
                // Time left over after the delay goes into the movement: a delay of 0.02 with a
                // step of 0.05 starts the tween 0.03 in.
                dt = std::max(0.0f, -t.delay);
                t.delay = 0;
                t.apply = t.begin();  // the start value is read when the delay ends
                // Nothing left over means movement starts next frame; a zero-duration tween goes
                // on and finishes now.
                if (dt <= 1e-6f && t.duration > 0) continue;
            }
            t.elapsed += dt;
            bool done = t.elapsed >= t.duration;
            // A zero duration is always done, so the division never sees 0.
            float progress = done || t.duration <= 0 ? 1.0f : t.elapsed / t.duration;
            // The last step bypasses the easing, whose rounding could miss 1.
            t.apply(done ? 1.0f : Evaluate(t.ease, progress));
            if (done) {
                t.finished = true;
                // Moved out because the erase below destroys the tween. Callbacks run after it,
                // when their own handles are already inactive.
                if (t.onComplete) completions.push_back(std::move(t.onComplete));
            }
        } catch (const std::exception& e) {
            Log::Error(std::string("A tween failed and was stopped: ") + e.what());
            t.killed = true;
        }
    }
    std::erase_if(tweens_, [](const auto& t) { return t->killed || t->finished; });
    for (auto& callback : completions) {
        try {
            callback();
        } catch (const std::exception& e) {
            Log::Error(std::string("A tween's completion callback failed: ") + e.what());
        }
    }
}

}  // namespace stage
