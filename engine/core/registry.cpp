/*
 * Answers lookups of component types and their members by name, and checks an argument's type
 * before an operation is called with it. Each TypeInfo points to its base, and member lookups
 * climb that chain from the derived type upwards. Registry maps names and handle types to TypeInfo
 * objects it does not own, so they must outlive it. Its methods take no lock.
 */
#include "engine/core/registry.h"

#include <stdexcept>

#include "engine/core/component.h"
#include "engine/core/log_excerpt.h"

namespace stage {

// Makes the text for CallOperation's mismatch errors. Strings are quoted and shortened if long;
// floats get six decimals, so 0.5 reads 0.500000.
std::string DescribeArgument(const Argument& argument) {
    struct Visitor {
        std::string operator()(std::monostate) const { return "none"; }
        std::string operator()(const std::string& s) const { return "\"" + LogExcerpt(s) + "\""; }
        std::string operator()(float f) const { return std::to_string(f); }
        std::string operator()(int i) const { return std::to_string(i); }
        std::string operator()(bool b) const { return b ? "true" : "false"; }
    };
    return std::visit(Visitor{}, argument);
}

TypeInfo::TypeInfo(std::string name, const TypeInfo* base,
                   std::function<std::unique_ptr<Component>()> factory)
    : name_(std::move(name)), base_(base), factory_(std::move(factory)) {}

bool TypeInfo::IsA(const TypeInfo& other) const {
    // Compares addresses, not names, so a type must be represented by a single TypeInfo. A type
    // counts as its own kind.
    for (const TypeInfo* t = this; t; t = t->base_)
        if (t == &other) return true;
    return false;
}

const FieldInfo* TypeInfo::FindField(std::string_view name) const {
    // The nearest class wins: a field redeclared in a derived type hides the base's field of that
    // name.
    for (const TypeInfo* t = this; t; t = t->base_)
        for (const FieldInfo& f : t->fields_)
            if (f.name == name) return &f;
    return nullptr;
}

const PropertyInfo* TypeInfo::FindProperty(std::string_view name) const {
    for (const TypeInfo* t = this; t; t = t->base_)
        for (const PropertyInfo& p : t->properties_)
            if (p.name == name) return &p;
    return nullptr;
}

const OperationInfo* TypeInfo::FindOperation(std::string_view name) const {
    for (const TypeInfo* t = this; t; t = t->base_)
        for (const OperationInfo& o : t->operations_)
            if (o.name == name) return &o;
    return nullptr;
}

std::vector<const FieldInfo*> TypeInfo::AllFields() const {
    std::vector<const FieldInfo*> all;
    // Own fields come first, then each base's. Unlike FindField, a name declared at two levels
    // appears twice.
    for (const TypeInfo* t = this; t; t = t->base_)
        for (const FieldInfo& f : t->fields_) all.push_back(&f);
    return all;
}

Registry& Registry::Global() {
    // Built on the first call, so static initialisers in other source files can register types
    // whatever order they run in.
    static Registry registry;
    return registry;
}

void Registry::Add(const TypeInfo& type) {
    // Registering a name again replaces the earlier entry.
    types_[type.name()] = &type;
    const ReferenceTypes& handles = type.references();
    // void marks a type without handle types. Otherwise both the single handle and the list lead
    // to this type, and the flag tells them apart.
    if (handles.single != std::type_index(typeid(void))) {
        references_[handles.single] = {&type, false};
        references_[handles.list] = {&type, true};
    }
}

Registry::Reference Registry::FindReference(std::type_index handle) const {
    auto found = references_.find(handle);
    return found == references_.end() ? Reference{} : found->second;
}

const TypeInfo* Registry::Find(std::string_view name) const {
    auto found = types_.find(std::string(name));
    return found == types_.end() ? nullptr : found->second;
}

std::vector<const TypeInfo*> Registry::All() const {
    std::vector<const TypeInfo*> all;
    for (auto& [name, type] : types_) all.push_back(type);
    return all;
}

void CallOperation(Component& component, const OperationInfo& operation, const Argument& argument) {
    // Always throws, so the calls after each check below run only with the right kind. A float 2.5
    // for a whole number ends in "expects a whole number, got 2.500000".
    auto mismatch = [&](const char* expected) {
        throw std::invalid_argument(operation.name + " expects " + expected + ", got " +
                                    DescribeArgument(argument));
    };
    switch (operation.argument) {
        case ArgumentKind::None:
            // Whatever argument was given is ignored, not rejected.
            operation.call(component, std::monostate{});
            return;
        case ArgumentKind::Text:
            if (!std::holds_alternative<std::string>(argument)) mismatch("a text");
            operation.call(component, argument);
            return;
        case ArgumentKind::Float:
            // A whole number is accepted where a float is wanted, so 3 arrives as 3.0f. The
            // reverse is refused: Int does not take 3.0.
            if (auto* i = std::get_if<int>(&argument)) {
                operation.call(component, static_cast<float>(*i));
                return;
            }
            if (!std::holds_alternative<float>(argument)) mismatch("a number");
            operation.call(component, argument);
            return;
        case ArgumentKind::Int:
            if (!std::holds_alternative<int>(argument)) mismatch("a whole number");
            operation.call(component, argument);
            return;
        case ArgumentKind::Bool:
            if (!std::holds_alternative<bool>(argument)) mismatch("a bool");
            operation.call(component, argument);
            return;
    }
}

}  // namespace stage
