// stage — internal: the rules that wake, enable, disable and destroy components, and the
// hierarchy and bookkeeping operations behind them. Only engine/core uses this header; the
// code is in lifecycle.cpp.
//
// Destruction and the calls that wake components. AddComponent, AdoptChild, AdoptRoot,
// Instantiate (and what builds on them: Create, templates, scene loads) as well as SetActive,
// SetParent and SetEnabled run Awake and OnEnable inside the call, and their callers keep a
// reference to what they passed in or got back. So while such a call runs (a WakingCall is
// open, however deeply nested), DestroyImmediate does everything at once except freeing: the
// object leaves its parent and scene, every handle to it and to its components reads empty, it
// gets no further lifecycle calls and its tasks and invocations end. Its memory waits in the
// engine until the end phase of the frame (or the engine's teardown), when no such call can
// still be running.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "engine/core/clone_scope.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"

namespace stage {
class Engine;
class Scene;
}  // namespace stage

namespace stage::detail {

struct Lifecycle {
    // Open while a call wakes or enables components (main thread; nests).
    class WakingCall {
      public:
        WakingCall();
        ~WakingCall();
        WakingCall(const WakingCall&) = delete;
        WakingCall& operator=(const WakingCall&) = delete;
    };
    static bool InsideWakingCall();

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
    // Frees what was destroyed during waking calls; the engine calls it when none is open.
    static void ReleaseDestroyed(Engine& engine);
    // Throws MissingReference when `object` has been destroyed: `what` cannot use it.
    static void RequireAlive(const GameObject& object, std::string_view what);

    static std::unique_ptr<GameObject> CloneTree(const GameObject& original, CloneScope& scope);
    static void RecomputeActive(GameObject& object, bool parentActive);

    // --- hierarchy
    // Takes the object out of its parent's children (or its scene's roots); nullptr when it
    // is in neither, as a detached root is.
    static std::unique_ptr<GameObject> TakeFromParent(GameObject& object);
    // Points the object and its descendants at `scene`.
    static void SetScene(GameObject& object, Scene* scene);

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

  private:
    // Frees `object` now, or at the end of the frame while a waking call is open.
    static void Release(std::unique_ptr<Object> object);
    static void ReleaseIdentities(GameObject& object);
};

}  // namespace stage::detail
