#include "engine/core/lifecycle.h"

#include <algorithm>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/task_scheduler.h"
#include "engine/core/transform.h"

namespace stage::detail {
namespace {

// Waking calls run on the main thread, but loaders build detached trees on workers; a counter
// per thread keeps those apart.
thread_local int waking_calls = 0;

void CollectActive(GameObject& object, std::vector<Ref<GameObject>>& out) {
    if (!object.activeInHierarchy()) return;
    out.emplace_back(object);
    for (GameObject* child : object.children()) CollectActive(*child, out);
}

std::vector<Ref<Component>> ComponentRefs(const GameObject& object) {
    std::vector<Ref<Component>> refs;
    refs.reserve(object.components().size());
    for (auto& c : object.components()) refs.emplace_back(c.get());
    return refs;
}

}  // namespace

// ---------------------------------------------------------------- waking calls

Lifecycle::WakingCall::WakingCall() {
    ++waking_calls;
}
Lifecycle::WakingCall::~WakingCall() {
    --waking_calls;
}
bool Lifecycle::InsideWakingCall() {
    return waking_calls > 0;
}

void Lifecycle::Release(std::unique_ptr<Object> object) {
    if (!object) return;
    // Without an engine nothing can wake, so nobody inside a waking call can hold the object.
    if (InsideWakingCall() && Engine::Exists()) {
        Engine::Current().destroyedAwaitingRelease_.push_back(std::move(object));
        return;
    }
    object.reset();
}

void Lifecycle::ReleaseDestroyed(Engine& engine) {
    if (InsideWakingCall()) return;
    // Freeing runs destructors only, which destroy nothing more; one pass is enough.
    std::vector<std::unique_ptr<Object>> batch;
    batch.swap(engine.destroyedAwaitingRelease_);
    batch.clear();
}

void Lifecycle::RequireAlive(const GameObject& object, std::string_view what) {
    if (!object.destroying_) return;
    throw MissingReference(std::string(what) + ": the object '" + object.name() +
                           "' has been destroyed, but it is still being used.");
}

// ---------------------------------------------------------------- hierarchy

std::unique_ptr<GameObject> Lifecycle::TakeFromParent(GameObject& object) {
    if (!object.parent_ && !object.scene_) return nullptr;
    auto& list = object.SiblingList();
    auto found =
        std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == &object; });
    if (found == list.end()) return nullptr;
    auto self = std::move(*found);
    list.erase(found);
    object.parent_ = nullptr;
    return self;
}

void Lifecycle::SetScene(GameObject& object, Scene* scene) {
    object.scene_ = scene;
    for (auto& child : object.children_) SetScene(*child, scene);
}

void Lifecycle::RecomputeActive(GameObject& object, bool parentActive) {
    object.activeInHierarchy_ = parentActive && object.activeSelf_;
    for (auto& child : object.children_) RecomputeActive(*child, object.activeInHierarchy_);
}

// ---------------------------------------------------------------- waking and enabling

void Lifecycle::ChangeActivity(GameObject& root, const std::function<void()>& change) {
    WakingCall call;
    std::vector<Ref<GameObject>> before;
    CollectActive(root, before);
    change();
    // Objects that went inactive: OnDisable, and their tasks end.
    for (auto& ref : before) {
        GameObject* object = ref.Get();
        if (!object || object->activeInHierarchy()) continue;
        for (auto& c : ComponentRefs(*object))
            if (Component* component = c.Get()) Disable(*component);
    }
    // Objects that are active: Awake and OnEnable where due, parents before children.
    std::vector<Ref<GameObject>> after;
    CollectActive(root, after);
    for (auto& ref : after) {
        GameObject* object = ref.Get();
        if (!object || !object->activeInHierarchy()) continue;
        for (auto& c : ComponentRefs(*object))
            if (Component* component = c.Get()) Wake(*component);
    }
}

void Lifecycle::Wake(Component& c) {
    if (c.destroyed_ || !c.owner_ || !c.owner_->activeInHierarchy()) return;
    WakingCall call;
    Engine& engine = Engine::Current();
    Ref<Component> alive(c);
    if (!c.awake_) {
        c.awake_ = true;
        engine.RegisterAwake(c);
        Engine::Guard(c, "Awake", [&] { c.Awake(); });
        if (!alive) return;
    }
    if (c.enabled_ && !c.enableCalled_ && !c.destroyed_ && c.owner_->activeInHierarchy()) {
        c.enableCalled_ = true;
        Engine::Guard(c, "OnEnable", [&] { c.OnEnable(); });
        if (!alive) return;
        if (!c.started_) engine.QueueStart(c);
    }
}

void Lifecycle::Disable(Component& c) {
    if (c.enableCalled_) {
        c.enableCalled_ = false;
        Engine::Guard(c, "OnDisable", [&] { c.OnDisable(); });
    }
    // Tasks belong to the active object: they end with its deactivation.
    if (Engine::Exists()) Engine::Current().tasks().StopOwnedBy(c);
}

void Lifecycle::SetEnabled(Component& c, bool enabled) {
    if (c.enabled_ == enabled) return;
    c.enabled_ = enabled;
    if (!c.owner_ || !c.owner_->activeInHierarchy() || !c.awake_ || c.destroyed_) return;
    if (enabled) {
        Wake(c);
    } else if (c.enableCalled_) {
        c.enableCalled_ = false;
        Engine::Guard(c, "OnDisable", [&] { c.OnDisable(); });
    }
}

// ---------------------------------------------------------------- destruction

void Lifecycle::DestroyComponentNow(Component& c) {
    if (c.destroyed_) return;
    if (dynamic_cast<Transform*>(&c) && c.owner_ && !c.owner_->destroying_) {
        Log::Error("The transform of '" + c.owner_->name() +
                   "' cannot be destroyed; destroy the object instead.");
        return;
    }
    // A callback may destroy this component's object, and the component with it.
    Ref<Component> alive(c);
    if (c.enableCalled_) {
        c.enableCalled_ = false;
        Engine::Guard(c, "OnDisable", [&] { c.OnDisable(); });
        if (!alive || c.destroyed_) return;
    }
    c.destroyed_ = true;
    // Out of the update list before OnDestroy, which may free the component.
    if (Engine::Exists()) Engine::Current().UnregisterComponent(c);
    if (c.awake_) Engine::Guard(c, "OnDestroy", [&] { c.OnDestroy(); });
    if (!alive) return;
    // Again, for tasks and invocations that OnDestroy started.
    if (Engine::Exists()) Engine::Current().UnregisterComponent(c);
    GameObject* owner = c.owner_;
    // The components of an object being destroyed go with it.
    if (!owner || owner->destroying_) return;
    auto& list = owner->components_;
    auto found = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == &c; });
    if (found == list.end()) return;
    std::unique_ptr<Component> taken = std::move(*found);
    list.erase(found);
    taken->owner_ = nullptr;
    taken->ReleaseIdentity();
    Release(std::move(taken));
}

void Lifecycle::DestroyObjectNow(GameObject& object) {
    if (object.destroying_) return;
    // A callback may destroy an ancestor, which takes this tree with it: from here on the
    // object is reached through its id only.
    const ObjectId id = object.id();
    // Mark the whole tree first, so that callbacks cannot start a second destruction of it.
    std::vector<Ref<GameObject>> tree;
    std::function<void(GameObject&)> mark = [&](GameObject& o) {
        o.destroying_ = true;
        tree.emplace_back(o);
        for (auto& child : o.children_) mark(*child);
    };
    mark(object);
    for (auto& ref : tree)
        if (GameObject* o = ref.Get())
            for (auto& c : ComponentRefs(*o))
                if (Component* component = c.Get(); component && component->enableCalled_) {
                    component->enableCalled_ = false;
                    Engine::Guard(*component, "OnDisable", [&] { component->OnDisable(); });
                }
    for (auto& ref : tree)
        if (GameObject* o = ref.Get())
            for (auto& c : ComponentRefs(*o))
                if (Component* component = c.Get()) DestroyComponentNow(*component);
    auto* alive = static_cast<GameObject*>(Object::Resolve(id));
    if (!alive) return;
    std::unique_ptr<GameObject> self = TakeFromParent(*alive);
    SetScene(*alive, nullptr);
    ReleaseIdentities(*alive);
    // Frees the tree (children and components go with it), unless the caller owns it: a
    // detached root stays its owner's, destroyed.
    Release(std::move(self));
}

void Lifecycle::ReleaseIdentities(GameObject& object) {
    object.ReleaseIdentity();
    for (auto& component : object.components_) component->ReleaseIdentity();
    for (auto& child : object.children_) ReleaseIdentities(*child);
}

// ---------------------------------------------------------------- copies

std::unique_ptr<GameObject> Lifecycle::CloneTree(const GameObject& original, CloneScope& scope) {
    auto copy = std::make_unique<GameObject>(original.name());
    scope.MapObject(original.id(), copy->id());
    copy->components_.clear();
    copy->transform_ = nullptr;
    for (auto& component : original.components_) {
        if (component->destroyed_) continue;
        std::unique_ptr<Component> clone = component->CloneComponent();
        scope.MapObject(component->id(), clone->id());
        clone->owner_ = copy.get();
        if (component.get() == original.transform_)
            copy->transform_ = static_cast<Transform*>(clone.get());
        copy->components_.push_back(std::move(clone));
    }
    copy->activeSelf_ = original.activeSelf_;
    copy->layer_ = original.layer_;
    for (auto& child : original.children_) {
        if (child->destroying_) continue;
        auto childCopy = CloneTree(*child, scope);
        childCopy->parent_ = copy.get();
        copy->children_.push_back(std::move(childCopy));
    }
    return copy;
}

}  // namespace stage::detail
