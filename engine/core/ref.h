// stage — weak handles between objects.
//
// Ref<T> names an object without owning it. It resolves at every use: once the object is
// destroyed (or the asset unloaded), the handle reads as empty. Using an empty handle through
// `->` or `*` throws MissingReference with the type's name; it never dangles.
//
// Refs are copied with the component that holds them. While an object tree is being cloned
// (Instantiate), each copied Ref is noted so that references into the copied tree can be
// pointed at the copies afterwards (see CloneScope).
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/core/object.h"

namespace stage {

class MissingReference : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class RefBase;
class GameObject;

namespace detail {
// How the message of a missing handle names its class: a component class by its registered
// name, GameObject as itself, a class that declares `kTypeName` by that; others go unnamed.
template <class T>
std::string HandleTypeName() {
    if constexpr (requires { T::StaticType().name(); }) {
        return T::StaticType().name();
    } else if constexpr (std::is_same_v<T, GameObject>) {
        return "GameObject";
    } else if constexpr (requires { T::kTypeName; }) {
        return std::string(T::kTypeName);
    } else {
        return {};
    }
}
// Notes a freshly copied Ref while a CloneScope is open on this thread.
void NoteCopiedRef(RefBase* ref);
}  // namespace detail

// The untyped part of Ref<T>: just the identity.
class RefBase {
  public:
    RefBase() = default;
    explicit RefBase(ObjectId id) : id_(id) {}
    RefBase(const RefBase& other) : id_(other.id_) { detail::NoteCopiedRef(this); }
    RefBase& operator=(const RefBase& other) {
        id_ = other.id_;
        return *this;
    }

    ObjectId id() const { return id_; }
    // Points the handle at another object; used when remapping clones.
    void Retarget(ObjectId id) { id_ = id; }

  protected:
    ObjectId id_;
};

template <class T>
class Ref : public RefBase {
  public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object) : RefBase(object ? object->id() : ObjectId{}) {}
    Ref(T& object) : RefBase(object.id()) {}
    template <class U, class = std::enable_if_t<std::is_base_of_v<T, U>>>
    Ref(const Ref<U>& other) : RefBase(other.id()) {}
    // A weak handle to a shared asset.
    template <class U, class = std::enable_if_t<std::is_base_of_v<T, U>>>
    Ref(const std::shared_ptr<U>& shared) : RefBase(shared ? shared->id() : ObjectId{}) {}

    // The object, or nullptr when it is gone.
    T* Get() const {
        static_assert(std::is_base_of_v<Object, T>, "Ref<T> needs a stage::Object");
        return static_cast<T*>(Object::Resolve(id_));
    }
    explicit operator bool() const { return Get() != nullptr; }
    bool IsEmpty() const { return Get() == nullptr; }

    T* operator->() const { return &Checked(); }
    T& operator*() const { return Checked(); }

    void Reset() { id_ = {}; }
    bool operator==(const Ref& other) const { return id_ == other.id_; }
    bool operator==(const T* object) const { return object ? id_ == object->id() : IsEmpty(); }

    // Converts to a handle of a derived type when the object is one; empty otherwise.
    template <class U>
    Ref<U> As() const {
        return Ref<U>(dynamic_cast<U*>(Get()));
    }

  private:
    T& Checked() const {
        T* object = Get();
        if (!object) {
            std::string type = detail::HandleTypeName<T>();
            throw MissingReference(
                (type.empty() ? "The object" : "The object of type '" + type + "'") +
                " has been destroyed or was never assigned, but it is still "
                "being accessed.");
        }
        return *object;
    }
};

// A comparison that is easy to read at call sites: `if (IsAlive(target)) ...`.
template <class T>
bool IsAlive(const Ref<T>& ref) {
    return ref.Get() != nullptr;
}

}  // namespace stage
