// stage — internal: the rules that wake, enable, disable and destroy components.
// Only engine/core uses this header.
#pragma once

#include <functional>
#include <memory>

#include "engine/core/clone_scope.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"

namespace stage::detail {

struct Lifecycle {
    // Runs `change`, then gives every object of the subtree that stopped being active its
    // OnDisable calls (and ends their tasks), and every object that is active its Awake and
    // OnEnable calls where they are due.
    static void ChangeActivity(GameObject& root, const std::function<void()>& change);
    // Awake (once) and OnEnable (when enabled) of one component on a live, active object.
    static void Wake(Component& component);
    static void Disable(Component& component);
    static void SetEnabled(Component& component, bool enabled);

    static void DestroyObjectNow(GameObject& object);
    static void DestroyComponentNow(Component& component);

    static std::unique_ptr<GameObject> CloneTree(const GameObject& original, CloneScope& scope);
    static void RecomputeActive(GameObject& object, bool parentActive);

    // Lifecycle calls, which are protected on Component.
    static void CallStart(Component& c) { c.Start(); }
    static void CallUpdate(Component& c) { c.Update(); }
    static void CallLateUpdate(Component& c) { c.LateUpdate(); }

    static bool& started(Component& c) { return c.started_; }
    static bool& startQueued(Component& c) { return c.startQueued_; }
    static std::int64_t& updateSlot(Component& c) { return c.updateSlot_; }
    static bool updatable(const Component& c) {
        return c.started_ && c.enabled_ && !c.destroyed_ && c.owner_ &&
               c.owner_->activeInHierarchy_ && c.owner_->scene_;
    }
};

}  // namespace stage::detail
