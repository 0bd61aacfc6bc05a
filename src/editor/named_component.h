// NamedComponent — reaches a component of the editor scene by its registered class name, for
// the classes the editor drives but does not link against directly (the transition catalogue,
// the watermark, the intake's scene references). A missing component reads as none; callers
// decide whether that is a no-op or a logged failure. Main thread.
#pragma once

#include <string_view>

#include "engine/core/stage.h"

namespace NamedComponent {

// The first component of class `typeName` in the loaded scenes (inactive objects too), or none.
stage::Component* Find(std::string_view typeName);

// Calls `operation` on that component. Returns false when there is no such component or it has
// no such operation.
bool Call(std::string_view typeName, std::string_view operation,
          const stage::Argument& argument = {});

// The registered field `fieldName` of that component, when it exists and holds a `T`.
template <class T>
T* Field(std::string_view typeName, std::string_view fieldName) {
    stage::Component* component = Find(typeName);
    if (!component) return nullptr;
    for (const stage::FieldInfo* field : component->Type().AllFields())
        if (field->name == fieldName && field->type == std::type_index(typeid(T)))
            return static_cast<T*>(field->address(*component));
    return nullptr;
}

}  // namespace NamedComponent
