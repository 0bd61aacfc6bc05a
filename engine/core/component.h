// stage — components: the behaviour attached to scene objects.
//
// A component belongs to exactly one GameObject, which owns it. The engine calls its
// lifecycle operations as follows (main thread; every call guarded, so an exception is
// logged with the component's type and object name and the frame goes on):
// - Awake: once, when the object first becomes active in a scene, inside the call that
//   created or activated it (AddComponent, Instantiate, SetActive, a scene load). It runs
//   whether or not the component is enabled. It may destroy its own object at once (a second
//   instance of a single-instance component does): handles to the object read empty from that
//   moment and nothing more is called on it, but its memory stays until the end of the frame,
//   so the reference the creating call returns is safe to read (see game_object.h).
// - OnEnable / OnDisable: whenever the component becomes enabled-and-active or stops being so.
// - Start: once, in the start phase of the next frame, before the first Update; deferred
//   while the component is disabled.
// - Update, LateUpdate: every frame while enabled on an active object, after Start.
// - OnDestroy: once, when the component or its object is destroyed (after OnDisable), if it
//   was ever awake.
//
// Each class declares STAGE_COMPONENT(Class, Base) in its body and STAGE_REGISTER(Class)
// in its .cpp, which registers its name, factory, fields, properties and operations, and
// declares Ref<Class> and std::vector<Ref<Class>> as its handle types (registry.h).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/registry.h"
#include "engine/core/task.h"

namespace stage {

class GameObject;
class Transform;
class Engine;

namespace detail {
struct Lifecycle;
template <class T>
std::unique_ptr<Component> CloneComponentAs(const T& source);
template <class T>
std::function<std::unique_ptr<Component>()> FactoryFor();
template <class T>
ReferenceTypes ReferenceTypesOf();
}  // namespace detail

class Component : public Object {
  public:
    Component();
    Component(const Component& other);
    ~Component() override;

    static const TypeInfo& StaticType();
    virtual const TypeInfo& Type() const { return StaticType(); }
    std::string_view TypeName() const override { return Type().name(); }
    // A copy of this component with the same field values, not yet attached to an object.
    virtual std::unique_ptr<Component> CloneComponent() const;

    GameObject& gameObject() const;
    Transform& transform() const;
    bool IsAttached() const { return owner_ != nullptr; }

    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool isActiveAndEnabled() const;

    template <class T>
    T* GetComponent() const;

    // Timed tasks owned by this component (see task.h).
    TaskHandle StartTask(Task task);
    void StopTask(TaskHandle handle);
    void StopAllTasks();

    // Repeating and delayed calls of a registered operation, on game time.
    void Invoke(const std::string& operation, float delay);
    void InvokeRepeating(const std::string& operation, float delay, float rate);
    void CancelInvoke(const std::string& operation);
    void CancelInvoke();
    bool IsInvoking(const std::string& operation) const;

    // Calls a registered operation of this component by name; false when it has none.
    bool CallByName(std::string_view operation, const Argument& argument = {});

    // Called by content loading after it has written this component's fields, so that a
    // class can rebuild what it derives from them.
    virtual void OnAfterDeserialize() {}

    // Lifecycle state, for the engine and for tests.
    bool isAwake() const { return awake_; }
    bool isStarted() const { return started_; }

  protected:
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

  private:
    friend class GameObject;
    friend class Engine;
    friend struct detail::Lifecycle;

    GameObject* owner_ = nullptr;
    bool enabled_ = true;
    bool awake_ = false;
    bool started_ = false;
    bool enableCalled_ = false;  // OnEnable ran and OnDisable has not yet
    bool startQueued_ = false;
    bool destroyRequested_ = false;
    bool destroyed_ = false;        // OnDestroy ran; only the memory is left
    std::int64_t updateSlot_ = -1;  // index in the engine's update list
};

namespace detail {

template <class T>
std::unique_ptr<Component> CloneComponentAs(const T& source) {
    if constexpr (std::is_copy_constructible_v<T>) {
        return std::make_unique<T>(source);
    } else {
        throw std::logic_error(std::string(source.TypeName()) + " cannot be copied");
    }
}

template <class T>
std::function<std::unique_ptr<Component>()> FactoryFor() {
    if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>) {
        return [] { return std::unique_ptr<Component>(std::make_unique<T>()); };
    } else {
        return {};
    }
}

template <class T>
ReferenceTypes ReferenceTypesOf() {
    using List = std::vector<Ref<T>>;
    ReferenceTypes types;
    types.single = std::type_index(typeid(Ref<T>));
    types.list = std::type_index(typeid(List));
    types.resize = [](void* list, std::size_t size) {
        static_cast<List*>(list)->clear();
        static_cast<List*>(list)->resize(size);
    };
    types.size = [](const void* list) { return static_cast<const List*>(list)->size(); };
    types.element = [](void* list, std::size_t index) -> RefBase& {
        return (*static_cast<List*>(list))[index];
    };
    return types;
}

}  // namespace detail
}  // namespace stage

// In the class body: declares the type hooks. `Base` is the direct base component class.
#define STAGE_COMPONENT(Class, Base)                                      \
  public:                                                                 \
    using Super = Base;                                                   \
    static const ::stage::TypeInfo& StaticType();                         \
    const ::stage::TypeInfo& Type() const override {                      \
        return StaticType();                                              \
    }                                                                     \
    std::unique_ptr<::stage::Component> CloneComponent() const override { \
        return ::stage::detail::CloneComponentAs<Class>(*this);           \
    }                                                                     \
    /* Fills in the fields and operations; defined by STAGE_REGISTER. */  \
    static void Describe(::stage::TypeBuilder<Class>& type);              \
                                                                          \
  private:

// In the .cpp, followed by a block that describes the class through `type`:
//   STAGE_REGISTER(Spinner) { type.Field("speed", &Spinner::speed).Operation("Play",
//   &Spinner::Play); }
#define STAGE_REGISTER(Class) STAGE_REGISTER_AS(Class, #Class)

#define STAGE_REGISTER_AS(Class, Name)                                                   \
    const ::stage::TypeInfo& Class::StaticType() {                                       \
        static ::stage::TypeInfo* info = [] {                                            \
            auto* created = new ::stage::TypeInfo(Name, &Class::Super::StaticType(),     \
                                                  ::stage::detail::FactoryFor<Class>()); \
            created->SetReferences(::stage::detail::ReferenceTypesOf<Class>());          \
            ::stage::TypeBuilder<Class> builder(*created);                               \
            Class::Describe(builder);                                                    \
            ::stage::Registry::Global().Add(*created);                                   \
            return created;                                                              \
        }();                                                                             \
        return *info;                                                                    \
    }                                                                                    \
    [[maybe_unused]] static const ::stage::TypeInfo& stage_registered_##Class =          \
        Class::StaticType();                                                             \
    void Class::Describe([[maybe_unused]] ::stage::TypeBuilder<Class>& type)
