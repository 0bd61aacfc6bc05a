// stage — event bindings: what a button, toggle or slider calls when it fires.
//
// A binding is a list of calls set in content, each naming a target object of the same tree,
// an operation registered by name, optionally the component type that should receive it,
// and optionally a constant argument. Without a constant, a call passes on the event's own
// value (a slider's float, a toggle's bool). Code may add listeners of its own; they are not
// copied when the owning component is copied (an instantiated button starts without them).
//
// Main thread: Invoke runs the calls at once, each one guarded.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/core/registry.h"

namespace stage {

struct PersistentCall {
    Ref<GameObject> target;
    std::string component;  // a component type name; empty: every component with the operation
    std::string operation;
    Argument argument;  // std::monostate: pass the event's value

    bool operator==(const PersistentCall&) const = default;
};

class EventBinding {
  public:
    using Listener = std::function<void(const Argument&)>;

    EventBinding() = default;
    EventBinding(const EventBinding& other) : calls(other.calls) {}
    EventBinding& operator=(const EventBinding& other) {
        calls = other.calls;
        listeners_.clear();
        return *this;
    }
    EventBinding(EventBinding&&) = default;
    EventBinding& operator=(EventBinding&&) = default;

    std::vector<PersistentCall> calls;

    // The same calls; listeners added in code are not part of the value.
    bool operator==(const EventBinding& other) const { return calls == other.calls; }

    void AddListener(Listener listener) { listeners_.push_back(std::move(listener)); }
    void RemoveAllListeners() { listeners_.clear(); }
    std::size_t listenerCount() const { return listeners_.size(); }

    // Runs every call, then every listener. A missing target, an unknown operation or an
    // argument that does not fit is logged; an exception from a call is logged; the rest run.
    void Invoke(const Argument& value = {}) const;

  private:
    std::vector<Listener> listeners_;
};

}  // namespace stage
