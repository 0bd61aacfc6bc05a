// stage — scene objects.
//
// A GameObject has a name, an active flag, a layer, a transform (a RectTransform for UI) as
// its first component, further components, and ordered children. The scene owns its root
// objects; an object owns its children and components (unique_ptr all the way down). Every
// other reference is a Ref<T>.
//
// An object outside any scene (a template's tree, or one being built by a loader) is inert:
// nothing in it wakes until the tree enters a scene. Structural changes are applied at once,
// but Destroy is deferred to the end of the frame; until then the object stays visible.
//
// The creating calls (Create, AdoptChild, AddComponent, and Scene::AdoptRoot,
// Engine::Instantiate, Template::Instantiate) run Awake and OnEnable inside the call and return
// a reference. A component may destroy its own object right there (a second single-instance
// component does). The reference then still names valid memory until the end of the frame,
// but a destroyed object: in no scene, inactive, its handles empty, with no further calls, so
// IsAlive(Ref<T>(result)) tells whether it survived. Adding to a destroyed object throws
// MissingReference.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"

namespace stage {

class Scene;
class Transform;
class RectTransform;

enum class TransformKind { Plain, Rect };

class GameObject final : public Object {
  public:
    explicit GameObject(std::string name = "GameObject", TransformKind kind = TransformKind::Plain);
    ~GameObject() override;
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    std::string_view TypeName() const override { return "GameObject"; }

    // A new root object in the active scene.
    static GameObject& Create(std::string name, TransformKind kind = TransformKind::Plain);
    // A new child of `parent`, last among its siblings.
    static GameObject& Create(std::string name, GameObject& parent,
                              TransformKind kind = TransformKind::Plain);
    // A new object in no scene, for loaders and templates.
    static std::unique_ptr<GameObject> CreateDetached(std::string name,
                                                      TransformKind kind = TransformKind::Plain);

    // --- activity
    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_ && scene_ != nullptr; }
    void SetActive(bool active);
    int layer() const { return layer_; }
    void SetLayer(int layer) { layer_ = layer; }
    Scene* scene() const { return scene_; }

    // --- transform and hierarchy
    Transform& transform() const { return *transform_; }
    // The transform as a RectTransform, or nullptr for a plain one.
    RectTransform* rectTransform() const;
    GameObject* parent() const { return parent_; }
    std::size_t childCount() const { return children_.size(); }
    GameObject& GetChild(std::size_t index) const;  // throws std::out_of_range
    std::vector<GameObject*> children() const;
    std::size_t GetSiblingIndex() const;
    void SetSiblingIndex(std::size_t index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();
    // Moves this object under `parent` (nullptr: a root of its scene). With `keepWorld`, its
    // world position, rotation and scale stay as they are.
    void SetParent(GameObject* parent, bool keepWorld = true);
    // Finds a descendant by a "/"-separated path of child names; nullptr if there is none.
    GameObject* Find(std::string_view path) const;
    bool IsChildOf(const GameObject& ancestor) const;
    // Takes ownership of a detached tree as the last child; it wakes if this object is live.
    GameObject& AdoptChild(std::unique_ptr<GameObject> child);

    // --- components
    template <class T, class... Args>
    T& AddComponent(Args&&... args) {
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *component;
        AddComponent(std::unique_ptr<Component>(std::move(component)));
        return ref;
    }
    Component& AddComponent(std::unique_ptr<Component> component);

    template <class T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed_) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> found;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed_) found.push_back(t);
        return found;
    }
    // This object first, then its descendants depth-first.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy()) return nullptr;
        if (T* own = GetComponent<T>()) return own;
        for (auto& child : children_)
            if (T* found = child->GetComponentInChildren<T>(includeInactive)) return found;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> found;
        CollectInChildren<T>(found, includeInactive);
        return found;
    }
    template <class T>
    T* GetComponentInParent() const {
        for (const GameObject* o = this; o; o = o->parent_)
            if (T* found = o->GetComponent<T>()) return found;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    Component* GetComponentByTypeName(std::string_view typeName) const;

    // --- finding, by name, across the loaded scenes (active objects only).
    static GameObject* FindByName(std::string_view name);

    // Marks the object (a root) to survive scene loads: it moves to the persistent scene.
    void DontDestroyOnLoad();
    // Whether a Destroy of this object waits for the frame's end (it is still there until then).
    bool destroyRequested() const { return destroyRequested_; }

  private:
    friend struct detail::Lifecycle;
    friend class Scene;
    friend class Engine;

    template <class T>
    void CollectInChildren(std::vector<T*>& found, bool includeInactive) const {
        if (!includeInactive && !activeInHierarchy()) return;
        for (T* t : GetComponents<T>()) found.push_back(t);
        for (auto& child : children_) child->CollectInChildren<T>(found, includeInactive);
    }

    std::vector<std::unique_ptr<GameObject>>& SiblingList();

    std::vector<std::unique_ptr<Component>> components_;
    Transform* transform_ = nullptr;
    std::vector<std::unique_ptr<GameObject>> children_;
    GameObject* parent_ = nullptr;
    Scene* scene_ = nullptr;
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;  // own flag and every ancestor's (ignores the scene)
    bool destroyRequested_ = false;
    bool destroying_ = false;
};

template <class T>
T* Component::GetComponent() const {
    return gameObject().GetComponent<T>();
}

}  // namespace stage
