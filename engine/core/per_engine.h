// stage — class-wide slots that each engine holds its own of.
//
// A class-wide slot (a single-instance component's `instance`, a player's completion hooks, a
// value every effect reads) declared static as PerEngine<T> or PerEngineRef<T> is one value per
// running engine, not one per process: what a test, a render or a window run leaves in it is
// gone with its engine, and the next engine starts from T's default with nothing to reset.
//
//   static inline stage::PerEngineRef<Player> instance;      // instance = *this; instance->Play();
//   static inline stage::PerEngine<std::function<void()>> onEnd;  // onEnd = ...; if (onEnd)
//   onEnd(); static inline stage::PerEngine<float> level;             // level = 0.5f; float x =
//   level;
//
// The values live in an engine service (ClassSlots), made on first use and torn down with the
// engine's other services, after its objects' OnDestroy. Reading with no engine running gives
// the default (an empty reference, a default value); writing needs a running engine
// (Engine::Current() throws std::logic_error otherwise). Main thread.
#pragma once

#include <concepts>
#include <memory>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "engine/core/engine.h"
#include "engine/core/ref.h"

namespace stage {

// The engine service that holds the class-wide slots' values, one per slot.
class ClassSlots {
  public:
    explicit ClassSlots(Engine&) {}
    ClassSlots(const ClassSlots&) = delete;
    ClassSlots& operator=(const ClassSlots&) = delete;

    // The value of `slot`, made (value-initialised) on first use.
    template <class T>
    T& Of(const void* slot) {
        auto& holder = values_[slot];
        if (!holder) holder = std::make_unique<Holder<T>>();
        return static_cast<Holder<T>*>(holder.get())->value;
    }
    // The value of `slot`, or nullptr when it was never made.
    template <class T>
    T* Find(const void* slot) const {
        auto found = values_.find(slot);
        return found == values_.end() ? nullptr
                                      : &static_cast<Holder<T>*>(found->second.get())->value;
    }

  private:
    struct HolderBase {
        virtual ~HolderBase() = default;
    };
    template <class T>
    struct Holder final : HolderBase {
        T value{};
    };
    std::unordered_map<const void*, std::unique_ptr<HolderBase>> values_;
};

namespace detail {
// The running engine's value of `slot`, or nullptr (no engine, or never made).
template <class T>
T* FindClassSlot(const void* slot) {
    if (!Engine::Exists()) return nullptr;
    const ClassSlots* slots = Engine::Current().FindService<ClassSlots>();
    return slots ? slots->Find<T>(slot) : nullptr;
}
template <class T>
T& ClassSlot(const void* slot) {
    return Engine::Current().Service<ClassSlots>().Of<T>(slot);
}
}  // namespace detail

// A class-wide value per engine: reads and writes like the T it holds.
template <class T>
class PerEngine {
  public:
    PerEngine() = default;
    PerEngine(const PerEngine&) = delete;
    PerEngine& operator=(const PerEngine&) = delete;

    // The running engine's value.
    T& operator*() const { return detail::ClassSlot<T>(this); }
    T* operator->() const { return &**this; }
    // A copy of the running engine's value; T's default when none is running.
    T value() const {
        const T* found = detail::FindClassSlot<T>(this);
        return found ? *found : T{};
    }

    template <class U>
    requires std::assignable_from<T&, U&&> PerEngine& operator=(U&& value) {
        **this = std::forward<U>(value);
        return *this;
    }

    explicit operator bool() const requires std::is_constructible_v<bool, const T&> {
        const T* found = detail::FindClassSlot<T>(this);
        return found && static_cast<bool>(*found);
    }
    // Calls the value (a hook), in the running engine.
    template <class... Args>
    requires std::invocable<T&, Args...>
    decltype(auto) operator()(Args&&... args) const {
        return (**this)(std::forward<Args>(args)...);
    }
    // A number reads as its value.
    operator T() const requires std::is_arithmetic_v<T> { return value(); }
};

// A class-wide reference per engine (a single-instance component's `instance`): reads and
// writes like the Ref<T> it holds.
template <class T>
class PerEngineRef {
  public:
    PerEngineRef() = default;
    PerEngineRef(const PerEngineRef&) = delete;
    PerEngineRef& operator=(const PerEngineRef&) = delete;

    // The object, or nullptr when it is gone, was never set, or no engine is running.
    T* Get() const { return Read().Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool IsEmpty() const { return Get() == nullptr; }
    // As Ref<T>: throws MissingReference when empty.
    T* operator->() const { return Read().operator->(); }
    T& operator*() const { return *Read(); }
    bool operator==(const T* object) const { return Read() == object; }
    operator Ref<T>() const { return Read(); }

    PerEngineRef& operator=(const Ref<T>& ref) {
        detail::ClassSlot<Ref<T>>(this) = ref;
        return *this;
    }
    PerEngineRef& operator=(T& object) { return *this = Ref<T>(object); }
    PerEngineRef& operator=(T* object) { return *this = Ref<T>(object); }
    PerEngineRef& operator=(std::nullptr_t) { return *this = Ref<T>(); }
    void Reset() {
        if (Ref<T>* ref = detail::FindClassSlot<Ref<T>>(this)) ref->Reset();
    }

  private:
    Ref<T> Read() const {
        const Ref<T>* ref = detail::FindClassSlot<Ref<T>>(this);
        return ref ? *ref : Ref<T>();
    }
};

}  // namespace stage
