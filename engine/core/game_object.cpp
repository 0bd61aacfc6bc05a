#include "engine/core/game_object.h"

#include <algorithm>
#include <stdexcept>

#include "engine/core/engine.h"
#include "engine/core/lifecycle.h"
#include "engine/core/log.h"
#include "engine/core/rect_transform.h"
#include "engine/core/scene.h"
#include "engine/core/task_scheduler.h"
#include "engine/core/transform.h"

namespace stage {

GameObject::GameObject(std::string name, TransformKind kind) : Object(std::move(name)) {
    std::unique_ptr<Transform> t;
    if (kind == TransformKind::Rect) {
        t = std::make_unique<RectTransform>();
    } else {
        t = std::make_unique<Transform>();
    }
    transform_ = t.get();
    t->owner_ = this;
    components_.push_back(std::move(t));
}

GameObject::~GameObject() {
    // Children first, then components, so that nothing outlives what it belongs to.
    children_.clear();
    components_.clear();
}

GameObject& GameObject::Create(std::string name, TransformKind kind) {
    return Engine::Current().scenes().activeScene().AdoptRoot(
        CreateDetached(std::move(name), kind));
}

GameObject& GameObject::Create(std::string name, GameObject& parent, TransformKind kind) {
    return parent.AdoptChild(CreateDetached(std::move(name), kind));
}

std::unique_ptr<GameObject> GameObject::CreateDetached(std::string name, TransformKind kind) {
    return std::make_unique<GameObject>(std::move(name), kind);
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    detail::Lifecycle::ChangeActivity(*this, [&] {
        activeSelf_ = active;
        detail::Lifecycle::RecomputeActive(*this, parent_ ? parent_->activeInHierarchy_ : true);
    });
}

RectTransform* GameObject::rectTransform() const {
    return dynamic_cast<RectTransform*>(transform_);
}

GameObject& GameObject::GetChild(std::size_t index) const {
    if (index >= children_.size()) {
        throw std::out_of_range("child index " + std::to_string(index) + " is out of range: '" +
                                name() + "' has " + std::to_string(children_.size()) + " children");
    }
    return *children_[index];
}

std::vector<GameObject*> GameObject::children() const {
    std::vector<GameObject*> list;
    list.reserve(children_.size());
    for (auto& c : children_) list.push_back(c.get());
    return list;
}

std::vector<std::unique_ptr<GameObject>>& GameObject::SiblingList() {
    if (parent_) return parent_->children_;
    if (!scene_) throw std::logic_error("'" + name() + "' has no parent and no scene");
    return scene_->roots_;
}

std::size_t GameObject::GetSiblingIndex() const {
    if (!parent_ && !scene_) return 0;
    auto& list = const_cast<GameObject*>(this)->SiblingList();
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == this) return i;
    return 0;
}

void GameObject::SetSiblingIndex(std::size_t index) {
    if (!parent_ && !scene_) return;
    auto& list = SiblingList();
    std::size_t current = GetSiblingIndex();
    index = std::min(index, list.size() - 1);
    if (index == current) return;
    auto self = std::move(list[current]);
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(current));
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(index), std::move(self));
}

void GameObject::SetAsLastSibling() {
    if (!parent_ && !scene_) return;
    SetSiblingIndex(SiblingList().size() - 1);
}

bool GameObject::IsChildOf(const GameObject& ancestor) const {
    for (const GameObject* o = this; o; o = o->parent_)
        if (o == &ancestor) return true;
    return false;
}

std::unique_ptr<GameObject> GameObject::DetachFromParent() {
    if (!parent_ && !scene_) return nullptr;
    auto& list = SiblingList();
    auto found = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == this; });
    if (found == list.end()) return nullptr;
    auto self = std::move(*found);
    list.erase(found);
    parent_ = nullptr;
    return self;
}

void GameObject::SetSceneRecursive(Scene* scene) {
    scene_ = scene;
    for (auto& child : children_) child->SetSceneRecursive(scene);
}

void GameObject::SetParent(GameObject* newParent, bool keepWorld) {
    if (newParent == parent_) return;
    if (newParent && newParent->IsChildOf(*this)) {
        throw std::invalid_argument("cannot make '" + name() + "' a child of its own descendant '" +
                                    newParent->name() + "'");
    }
    Vector3 worldPosition = transform_->position();
    Quaternion worldRotation = transform_->rotation();
    Vector3 worldScale = transform_->lossyScale();

    detail::Lifecycle::ChangeActivity(*this, [&] {
        Scene* scene = newParent ? newParent->scene_ : scene_;
        std::unique_ptr<GameObject> self = DetachFromParent();
        if (!self)
            throw std::logic_error("'" + name() + "' is not in a scene and cannot be reparented");
        if (newParent) {
            parent_ = newParent;
            newParent->children_.push_back(std::move(self));
        } else {
            if (!scene) scene = &Engine::Current().scenes().activeScene();
            scene->roots_.push_back(std::move(self));
        }
        SetSceneRecursive(scene);
        detail::Lifecycle::RecomputeActive(*this, parent_ ? parent_->activeInHierarchy_ : true);
    });

    if (keepWorld) {
        transform_->SetPosition(worldPosition);
        transform_->SetRotation(worldRotation);
        Vector3 parentScale = parent_ ? parent_->transform_->lossyScale() : Vector3::one();
        auto safeDivide = [](float a, float b) { return b == 0 ? a : a / b; };
        transform_->SetLocalScale({safeDivide(worldScale.x, parentScale.x),
                                   safeDivide(worldScale.y, parentScale.y),
                                   safeDivide(worldScale.z, parentScale.z)});
    }
}

GameObject& GameObject::AdoptChild(std::unique_ptr<GameObject> child) {
    if (!child) throw std::invalid_argument("AdoptChild: no object");
    GameObject& ref = *child;
    detail::Lifecycle::ChangeActivity(ref, [&] {
        ref.parent_ = this;
        children_.push_back(std::move(child));
        ref.SetSceneRecursive(scene_);
        detail::Lifecycle::RecomputeActive(ref, activeInHierarchy_);
    });
    return ref;
}

GameObject* GameObject::Find(std::string_view path) const {
    const GameObject* current = this;
    while (!path.empty()) {
        std::size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (part.empty()) continue;
        const GameObject* next = nullptr;
        for (auto& child : current->children_)
            if (child->name() == part) {
                next = child.get();
                break;
            }
        if (!next) return nullptr;
        current = next;
    }
    return const_cast<GameObject*>(current);
}

Component& GameObject::AddComponent(std::unique_ptr<Component> component) {
    if (!component) throw std::invalid_argument("AddComponent: no component");
    if (component->owner_)
        throw std::logic_error("AddComponent: the component is already attached");
    if (dynamic_cast<Transform*>(component.get())) {
        throw std::logic_error("'" + name() + "' already has a transform");
    }
    Component& ref = *component;
    ref.owner_ = this;
    components_.push_back(std::move(component));
    if (activeInHierarchy()) detail::Lifecycle::Wake(ref);
    return ref;
}

Component* GameObject::GetComponentByTypeName(std::string_view typeName) const {
    const TypeInfo* wanted = Registry::Global().Find(typeName);
    for (auto& c : components_) {
        if (c->destroyed_) continue;
        if (wanted ? c->Type().IsA(*wanted) : c->TypeName() == typeName) return c.get();
    }
    return nullptr;
}

namespace {
GameObject* FindActiveIn(GameObject& object, std::string_view name) {
    if (!object.activeInHierarchy()) return nullptr;
    if (object.name() == name) return &object;
    for (GameObject* child : object.children())
        if (GameObject* found = FindActiveIn(*child, name)) return found;
    return nullptr;
}
}  // namespace

GameObject* GameObject::FindByName(std::string_view name) {
    if (!Engine::Exists()) return nullptr;
    std::size_t slash = name.find('/');
    for (Scene* scene : Engine::Current().scenes().loadedScenes()) {
        for (GameObject* root : scene->GetRootGameObjects()) {
            if (slash == std::string_view::npos) {
                if (GameObject* found = FindActiveIn(*root, name)) return found;
            } else if (root->name() == name.substr(0, slash) && root->activeInHierarchy()) {
                GameObject* found = root->Find(name.substr(slash + 1));
                if (found && found->activeInHierarchy()) return found;
            }
        }
    }
    return nullptr;
}

void GameObject::DontDestroyOnLoad() {
    GameObject* root = this;
    if (parent_) {
        Log::Warning("DontDestroyOnLoad only works for root objects; '" + name() +
                     "' keeps its whole tree alive.");
        while (root->parent_) root = root->parent_;
    }
    Scene& persistent = Engine::Current().scenes().persistentScene();
    if (root->scene_ == &persistent) return;
    std::unique_ptr<GameObject> self = root->DetachFromParent();
    if (!self) return;
    persistent.roots_.push_back(std::move(self));
    root->SetSceneRecursive(&persistent);
}

// ---------------------------------------------------------------- lifecycle rules

namespace detail {
namespace {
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

void Lifecycle::RecomputeActive(GameObject& object, bool parentActive) {
    object.activeInHierarchy_ = parentActive && object.activeSelf_;
    for (auto& child : object.children_) RecomputeActive(*child, object.activeInHierarchy_);
}

void Lifecycle::ChangeActivity(GameObject& root, const std::function<void()>& change) {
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
    Engine& engine = Engine::Current();
    if (!c.awake_) {
        c.awake_ = true;
        engine.RegisterAwake(c);
        Ref<Component> alive(c);
        Engine::Guard(c, "Awake", [&] { c.Awake(); });
        if (!alive) return;
    }
    if (c.enabled_ && !c.enableCalled_ && !c.destroyed_ && c.owner_->activeInHierarchy()) {
        c.enableCalled_ = true;
        Ref<Component> alive(c);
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

void Lifecycle::DestroyComponentNow(Component& c) {
    if (c.destroyed_) return;
    if (dynamic_cast<Transform*>(&c) && c.owner_ && !c.owner_->destroying_) {
        Log::Error("The transform of '" + c.owner_->name() +
                   "' cannot be destroyed; destroy the object instead.");
        return;
    }
    if (c.enableCalled_) {
        c.enableCalled_ = false;
        Engine::Guard(c, "OnDisable", [&] { c.OnDisable(); });
    }
    c.destroyed_ = true;
    if (c.awake_) Engine::Guard(c, "OnDestroy", [&] { c.OnDestroy(); });
    if (Engine::Exists()) Engine::Current().UnregisterComponent(c);
    GameObject* owner = c.owner_;
    if (owner && !owner->destroying_) {
        auto& list = owner->components_;
        auto found = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == &c; });
        if (found != list.end()) list.erase(found);  // frees the component
    }
}

void Lifecycle::DestroyObjectNow(GameObject& object) {
    if (object.destroying_) return;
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
    // Frees the tree: children and components go with it.
    if (GameObject* alive = Ref<GameObject>(object).Get()) {
        std::unique_ptr<GameObject> self = alive->DetachFromParent();
        self.reset();
    }
}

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

}  // namespace detail
}  // namespace stage
