/*
 * Builds and edits the tree of scene objects, where each parent or scene owns its children through
 * unique_ptr and everything else holds plain pointers. An edit moves the owning pointer from one
 * sibling list to another, then updates the scene and the cached active flag through
 * detail::Lifecycle. Changes that can switch an object on or off run as a callback inside
 * ChangeActivity. Lookups by name, path or type walk the same lists and take the first match in
 * sibling order.
 */
#include "engine/core/game_object.h"

#include <algorithm>
#include <stdexcept>

#include "engine/core/engine.h"
#include "engine/core/lifecycle.h"
#include "engine/core/log.h"
#include "engine/core/rect_transform.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"

namespace stage {

// The transform is attached by hand because AddComponent refuses transforms. It goes in first, and
// transform_ stays valid when components_ grows, since only the owning pointers move.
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

// activeSelf_ is the object's own wish; the effective flag also needs the parent's. Switching on a
// child of an inactive parent therefore changes activeSelf_ but leaves activeInHierarchy_ false. A
// root counts as having an active parent.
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

// A snapshot of plain pointers: the caller can loop over it while children are added or moved, but
// it does not keep them alive.
std::vector<GameObject*> GameObject::children() const {
    std::vector<GameObject*> list;
    list.reserve(children_.size());
    for (auto& c : children_) list.push_back(c.get());
    return list;
}

// The list whose unique_ptr owns this object: the parent's children or the scene's roots. A
// detached root is in neither and throws, so the sibling methods test for that case first.
std::vector<std::unique_ptr<GameObject>>& GameObject::SiblingList() {
    if (parent_) return parent_->children_;
    if (!scene_) throw std::logic_error("'" + name() + "' has no parent and no scene");
    return scene_->roots_;
}

std::size_t GameObject::GetSiblingIndex() const {
    if (!parent_ && !scene_) return 0;
    // The cast is only there because SiblingList is not const; the list is just read here.
    auto& list = const_cast<GameObject*>(this)->SiblingList();
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == this) return i;
    return 0;
}

void GameObject::SetSiblingIndex(std::size_t index) {
    if (!parent_ && !scene_) return;
    auto& list = SiblingList();
    std::size_t current = GetSiblingIndex();
    // Too large an index means the last place. The list holds at least this object, so size() - 1
    // does not wrap.
    index = std::min(index, list.size() - 1);
    if (index == current) return;
    // Ownership is taken out before the erase, which would otherwise destroy the object. The index
    // is the final position: moving A to 2 in A B C D leaves B C D after the erase, then gives B C
    // A D.
    auto self = std::move(list[current]);
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(current));
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(index), std::move(self));
}

void GameObject::SetAsLastSibling() {
    if (!parent_ && !scene_) return;
    SetSiblingIndex(SiblingList().size() - 1);
}

// The walk starts at the object itself, so an object counts as its own child; SetParent relies on
// this to refuse an object as its own parent.
bool GameObject::IsChildOf(const GameObject& ancestor) const {
    for (const GameObject* o = this; o; o = o->parent_)
        if (o == &ancestor) return true;
    return false;
}

void GameObject::SetParent(GameObject* newParent, bool keepWorld) {
    if (newParent == parent_) return;
    if (newParent && newParent->IsChildOf(*this)) {
        throw std::invalid_argument("cannot make '" + name() + "' a child of its own descendant '" +
                                    newParent->name() + "'");
    }
    // World values are read before the move, because afterwards they would be worked out against
    // the new parent.
    Vector3 worldPosition = transform_->position();
    Quaternion worldRotation = transform_->rotation();
    Vector3 worldScale = transform_->lossyScale();

    detail::Lifecycle::ChangeActivity(*this, [&] {
        Scene* scene = newParent ? newParent->scene_ : scene_;
        std::unique_ptr<GameObject> self = detail::Lifecycle::TakeFromParent(*this);
        if (!self)
            throw std::logic_error("'" + name() + "' is not in a scene and cannot be reparented");
        if (newParent) {
            parent_ = newParent;
            newParent->children_.push_back(std::move(self));
        } else {
            // A tree that had no scene lands in the active one when it becomes a root.
            if (!scene) scene = &Engine::Current().scenes().activeScene();
            scene->roots_.push_back(std::move(self));
        }
        detail::Lifecycle::SetScene(*this, scene);
        detail::Lifecycle::RecomputeActive(*this, parent_ ? parent_->activeInHierarchy_ : true);
    });

    if (keepWorld) {
        transform_->SetPosition(worldPosition);
        transform_->SetRotation(worldRotation);
        Vector3 parentScale = parent_ ? parent_->transform_->lossyScale() : Vector3::one();
        // Local scale is world scale over the parent's, per axis: 6 under a parent of 2 gives 3. A
        // parent axis of 0 cannot be divided out, so the world value is kept as it is.
        auto safeDivide = [](float a, float b) { return b == 0 ? a : a / b; };
        transform_->SetLocalScale({safeDivide(worldScale.x, parentScale.x),
                                   safeDivide(worldScale.y, parentScale.y),
                                   safeDivide(worldScale.z, parentScale.z)});
    }
}

GameObject& GameObject::AdoptChild(std::unique_ptr<GameObject> child) {
    if (!child) throw std::invalid_argument("AdoptChild: no object");
    detail::Lifecycle::RequireAlive(*this, "AdoptChild");
    detail::Lifecycle::RequireAlive(*child, "AdoptChild");
    // Taken before the move below empties `child`.
    GameObject& ref = *child;
    detail::Lifecycle::ChangeActivity(ref, [&] {
        ref.parent_ = this;
        children_.push_back(std::move(child));
        detail::Lifecycle::SetScene(ref, scene_);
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
        // Empty parts are skipped, so "a//b/" finds the same object as "a/b", and an empty path
        // returns this object. Inactive children are found too.
        if (part.empty()) continue;
        const GameObject* next = nullptr;
        for (auto& child : current->children_)
            if (child->name() == part) {
                next = child.get();
                break;
            }
        if (!next) return nullptr;
        // The search does not go back: if two siblings share a name, only the first one's children
        // are looked at.
        current = next;
    }
    return const_cast<GameObject*>(current);
}

Component& GameObject::AddComponent(std::unique_ptr<Component> component) {
    if (!component) throw std::invalid_argument("AddComponent: no component");
    detail::Lifecycle::RequireAlive(*this, "AddComponent");
    if (component->owner_)
        throw std::logic_error("AddComponent: the component is already attached");
    if (dynamic_cast<Transform*>(component.get())) {
        throw std::logic_error("'" + name() + "' already has a transform");
    }
    Component& ref = *component;
    // The owner is set before waking, so that Awake can already reach its object. On an inactive
    // or detached object the component is added without waking.
    ref.owner_ = this;
    components_.push_back(std::move(component));
    if (activeInHierarchy()) detail::Lifecycle::Wake(ref);
    return ref;
}

Component* GameObject::GetComponentByTypeName(std::string_view typeName) const {
    const TypeInfo* wanted = Registry::Global().Find(typeName);
    for (auto& c : components_) {
        if (c->destroyed_) continue;
        // A registered name matches through IsA; an unregistered one must equal the component's
        // type name exactly.
        if (wanted ? c->Type().IsA(*wanted) : c->TypeName() == typeName) return c.get();
    }
    return nullptr;
}

namespace {
GameObject* FindActiveIn(GameObject& object, std::string_view name) {
    // An inactive object ends the search of its whole branch, as nothing below it can be active.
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
                // With a path, the first part must name an active root and Find follows the rest:
                // "UI/Panel/Button" looks for "Panel/Button" under "UI". Find ignores activity, so
                // the result is checked here.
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
    // The whole tree moves, since only roots can sit in a scene's list. A root stays a root, so
    // its active flag needs no recomputing, unlike in SetParent.
    Scene& persistent = Engine::Current().scenes().persistentScene();
    if (root->scene_ == &persistent) return;
    std::unique_ptr<GameObject> self = detail::Lifecycle::TakeFromParent(*root);
    if (!self) return;
    persistent.roots_.push_back(std::move(self));
    detail::Lifecycle::SetScene(*root, &persistent);
}

}  // namespace stage
