/*
 * Fires an event: Invoke runs the calls set in content first, then the listeners added in code, in
 * the order each list holds them. A call resolves its target object, looks for components with the
 * named operation and hands them the argument. A target that is gone or a std::exception from a
 * call is logged, and the rest still run.
 */
#include "engine/content/event_binding.h"

#include "engine/core/component.h"
#include "engine/core/log.h"

namespace stage {

void EventBinding::Invoke(const Argument& value) const {
    // Copies: a call may rebuild the UI that owns this binding.
    std::vector<PersistentCall> pending = calls;
    std::vector<Listener> listening = listeners_;
    for (const PersistentCall& call : pending) {
        GameObject* target = call.target.Get();
        if (!target) {
            Log::Warning("event call " + call.operation + ": its target object is gone");
            continue;
        }
        // A call may destroy its target, or other components of it: the name is kept for the
        // log, and each component is resolved when its turn comes.
        const std::string targetName = target->name();
        std::vector<Ref<Component>> components;
        for (Component* component : target->GetComponents<Component>())
            components.emplace_back(component);
        bool received = false;
        const TypeInfo* wanted =
            call.component.empty() ? nullptr : Registry::Global().Find(call.component);
        for (const Ref<Component>& ref : components) {
            Component* component = ref.Get();
            if (!component) continue;
            if (wanted && !component->Type().IsA(*wanted)) continue;
            const OperationInfo* operation = component->Type().FindOperation(call.operation);
            if (!operation) continue;
            // Set before the call, so an operation that throws is logged as failed and not also as
            // missing.
            received = true;
            // With no constant in the binding, a slider firing 0.5 passes 0.5 on; with the
            // constant 3, the operation gets 3 whatever the slider sent.
            const Argument& argument =
                std::holds_alternative<std::monostate>(call.argument) ? value : call.argument;
            try {
                CallOperation(*component, *operation, argument);
            } catch (const std::exception& e) {
                Log::Error("event call " + call.operation + " on '" + targetName +
                           "' failed: " + e.what());
            }
        }
        if (!received) {
            Log::Warning("event call " + call.operation + ": no component on '" + targetName +
                         "' has that operation");
        }
    }
    // Runs over the copy taken at the start: a listener removed during the calls above still runs
    // this time, and one added waits for the next Invoke.
    for (const Listener& listener : listening) {
        try {
            listener(value);
        } catch (const std::exception& e) {
            Log::Error(std::string("event listener failed: ") + e.what());
        }
    }
}

}  // namespace stage
