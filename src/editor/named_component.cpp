/*
 * Finds components by comparing registered type names across the loaded scenes, then runs a
 * registered operation by its name. Nothing is cached, so each lookup walks the components again.
 */
#include "src/editor/named_component.h"

namespace NamedComponent {

stage::Component* Find(std::string_view typeName) {
    // Without an engine there are no scenes to search.
    if (!stage::Engine::Exists()) return nullptr;
    for (stage::Component* component :
         stage::Engine::Current().scenes().FindObjectsOfType<stage::Component>(true))
        if (component->Type().name() == typeName) return component;
    return nullptr;
}

bool Call(std::string_view typeName, std::string_view operation, const stage::Argument& argument) {
    stage::Component* component = Find(typeName);
    if (!component) return false;
    const stage::OperationInfo* info = component->Type().FindOperation(operation);
    if (!info) return false;
    stage::CallOperation(*component, *info, argument);
    return true;
}

}  // namespace NamedComponent
