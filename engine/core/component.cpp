/*
 * Ties a component to the object that owns it and to the running engine. Tasks and delayed calls
 * go to the engine's schedulers with the component passed along as their owner, and changes of the
 * enabled flag go to detail::Lifecycle. The scheduling calls reach the engine through
 * Engine::Current(), which throws when no engine exists. The type data is built on first use and
 * is the root that derived classes chain to.
 */
#include "engine/core/component.h"

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/invoke_scheduler.h"
#include "engine/core/lifecycle.h"
#include "engine/core/log.h"
#include "engine/core/task_scheduler.h"
#include "engine/core/transform.h"

namespace stage {

const TypeInfo& Component::StaticType() {
    static TypeInfo* info = [] {
        // The null parent ends the chain that derived classes build through Super::StaticType().
        // The object is never deleted, so the returned reference stays valid during static
        // destruction too.
        auto* created = new TypeInfo("Component", nullptr, {});
        TypeBuilder<Component>(*created).Field("enabled", &Component::enabled_);
        Registry::Global().Add(*created);
        return created;
    }();
    return *info;
}

Component::Component() = default;

// A copy keeps the settings (enabled and every field of the derived class) and nothing of the
// original's place in the world: it is unattached, not awake, not started.
Component::Component(const Component& other) : Object(other), enabled_(other.enabled_) {}

Component::~Component() = default;

// Reached only by a class without its own override; STAGE_COMPONENT supplies one.
std::unique_ptr<Component> Component::CloneComponent() const {
    throw std::logic_error("Component cannot be copied");
}

GameObject& Component::gameObject() const {
    if (!owner_)
        throw MissingReference("The component '" + std::string(TypeName()) +
                               "' is not attached to an object.");
    return *owner_;
}

Transform& Component::transform() const {
    return gameObject().transform();
}

void Component::SetEnabled(bool enabled) {
    detail::Lifecycle::SetEnabled(*this, enabled);
}

bool Component::isActiveAndEnabled() const {
    return enabled_ && owner_ && owner_->activeInHierarchy() && !destroyed_;
}

TaskHandle Component::StartTask(Task task) {
    // Only the object's state counts here: a disabled component on an active object may still
    // start tasks.
    if (!owner_ || !owner_->activeInHierarchy()) {
        Log::Warning("Task cannot be started on " + std::string(TypeName()) +
                     " because its object '" + (owner_ ? owner_->name() : std::string("?")) +
                     "' is inactive.");
        return {};
    }
    return Engine::Current().tasks().Start(*this, std::move(task));
}

void Component::StopTask(TaskHandle handle) {
    if (handle) Engine::Current().tasks().Stop(handle);
}

void Component::StopAllTasks() {
    Engine::Current().tasks().StopOwnedBy(*this);
}

void Component::Invoke(const std::string& operation, float delay) {
    Engine::Current().invokes().Schedule(*this, operation, delay, 0);
}

void Component::InvokeRepeating(const std::string& operation, float delay, float rate) {
    // A rate of 0 makes this the same call as Invoke.
    Engine::Current().invokes().Schedule(*this, operation, delay, rate);
}

void Component::CancelInvoke(const std::string& operation) {
    Engine::Current().invokes().Cancel(*this, operation);
}
void Component::CancelInvoke() {
    Engine::Current().invokes().CancelAll(*this);
}

bool Component::IsInvoking(const std::string& operation) const {
    return Engine::Current().invokes().IsScheduled(*this, operation);
}

bool Component::CallByName(std::string_view operation, const Argument& argument) {
    const OperationInfo* info = Type().FindOperation(operation);
    if (!info) return false;
    CallOperation(*this, *info, argument);
    // True means the operation was found and called; an exception that leaves CallOperation passes
    // on to the caller.
    return true;
}

}  // namespace stage
