// stage — the identity that every scene object, component and asset carries.
//
// Each Object owns one slot in a process-wide handle table: a slot index plus a generation
// that changes whenever the slot is reused. Weak handles (stage::Ref) store that pair and
// resolve it at every use, so a destroyed object reads as empty instead of dangling. An object
// destroyed while a call that wakes components is running gives its slot up at once and its
// memory later (see lifecycle.h): from then on its handles read empty although it still exists.
//
// Threads: objects are created and destroyed on the main thread, with one exception: assets
// may be built on worker threads. The table is safe for that (allocation takes a lock,
// lookups are lock-free); resolving a handle is meant for the main thread.
#pragma once

#include <cstdint>
#include <string>

namespace stage {

struct ObjectId {
    std::uint32_t slot = 0;  // 0 is never a live slot
    std::uint32_t generation = 0;

    constexpr bool IsNull() const { return slot == 0; }
    constexpr bool operator==(const ObjectId&) const = default;
};

namespace detail {
struct Lifecycle;
}

struct ObjectIdHash {
    std::size_t operator()(ObjectId id) const noexcept {
        return (static_cast<std::size_t>(id.slot) << 32) ^ id.generation;
    }
};

class Object {
  public:
    Object();
    explicit Object(std::string name);
    // A copy is a new object: same name, fresh identity.
    Object(const Object& other);
    Object& operator=(const Object&) = delete;
    virtual ~Object();

    ObjectId id() const { return id_; }
    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }

    // The name of the most derived class as scene content spells it ("RectTransform").
    virtual std::string_view TypeName() const { return "Object"; }

    // The live object behind `id`, or nullptr once it has been destroyed.
    static Object* Resolve(ObjectId id);
    // Number of live objects in the process (tests use it to check for leaks).
    static std::size_t LiveCount();

  private:
    friend struct detail::Lifecycle;
    // Gives the slot up ahead of the destructor: handles read empty from here on.
    void ReleaseIdentity();

    ObjectId id_;
    std::string name_;
    bool identityReleased_ = false;
};

}  // namespace stage
