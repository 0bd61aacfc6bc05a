/*
 * Turns the component and property names of a curve into a function that writes a float to a live
 * object. FindPropertyWriter handles "active" and "enabled" itself and looks up everything else in
 * the registry, where WriterFor picks a writer by the property's registered type and the text
 * after the dot. Names are resolved once, when the writer is made, so a call to it does no lookup.
 * An empty writer means the name cannot be animated.
 */
#include "engine/anim/animated_property.h"

#include <typeindex>

#include "engine/core/color.h"
#include "engine/core/game_object.h"
#include "engine/core/registry.h"
#include "engine/core/vector.h"

namespace stage {
namespace {

// The float at `index` of a value whose parts a curve may write one by one.
float& Part(Vector2& v, int index) {
    return index == 0 ? v.x : v.y;
}
float& Part(Vector3& v, int index) {
    return index == 0 ? v.x : index == 1 ? v.y : v.z;
}
float& Part(Vector4& v, int index) {
    return index == 0 ? v.x : index == 1 ? v.y : index == 2 ? v.z : v.w;
}
float& Part(Color& c, int index) {
    return index == 0 ? c.r : index == 1 ? c.g : index == 2 ? c.b : c.a;
}

// A writer of part `part` (named by a letter of `letters`) of a property of type V.
template <class V>
PropertyWriter PartWriter(const PropertyInfo& property, std::string_view letters, char part) {
    // The position in `letters` is the index Part expects: 'z' in "xyz" gives 2, while 'z' in "xy"
    // is not found and yields an empty writer.
    std::size_t index = letters.find(part);
    if (index == std::string_view::npos) return {};
    // The property is captured by reference, so its PropertyInfo must outlive the writer.
    return [&property, index](GameObject&, Component* c, float value) {
        // Reads the whole value, changes one part and sets it back: writing 5 to y of (1, 2, 3)
        // sets (1, 5, 3).
        V current = property.Get<V>(*c);
        Part(current, static_cast<int>(index)) = value;
        property.Set(*c, current);
    };
}

// "localScale.y" names part y of "localScale"; "alpha" names the whole of "alpha".
PropertyWriter WriterFor(const PropertyInfo& property, std::string_view suffix) {
    const std::type_index type = property.type;
    if (suffix.empty()) {
        if (type == typeid(float))
            return [&property](GameObject&, Component* c, float value) { property.Set(*c, value); };
        if (type == typeid(bool))
            return [&property](GameObject&, Component* c, float value) {
                property.Set(*c, value > 0.5f);
            };
        // A vector or colour needs a part letter, so its bare name gets no writer.
        return {};
    }
    if (suffix.size() != 1) return {};
    if (type == typeid(Vector2)) return PartWriter<Vector2>(property, "xy", suffix[0]);
    if (type == typeid(Vector3)) return PartWriter<Vector3>(property, "xyz", suffix[0]);
    if (type == typeid(Vector4)) return PartWriter<Vector4>(property, "xyzw", suffix[0]);
    if (type == typeid(Color)) return PartWriter<Color>(property, "rgba", suffix[0]);
    return {};
}

}  // namespace

PropertyWriter FindPropertyWriter(std::string_view component, std::string_view property,
                                  std::string& problem) {
    if (component == "GameObject") {
        if (property == "active")
            return
                [](GameObject& object, Component*, float value) { object.SetActive(value > 0.5f); };
        problem = "a GameObject curve can only animate \"active\"";
        return {};
    }
    const TypeInfo* type = Registry::Global().Find(component);
    if (!type) {
        problem = "no component type is named '" + std::string(component) + "'";
        return {};
    }
    if (property == "enabled")
        return [](GameObject&, Component* c, float value) { c->SetEnabled(value > 0.5f); };
    // With no dot, `name` is the whole string and `suffix` is empty; "color.r" splits into "color"
    // and "r".
    std::size_t dot = property.find('.');
    std::string_view name = property.substr(0, dot);
    std::string_view suffix = dot == std::string_view::npos ? "" : property.substr(dot + 1);
    PropertyWriter writer;
    if (const PropertyInfo* found = type->FindProperty(name)) writer = WriterFor(*found, suffix);
    if (!writer)
        problem = "a " + std::string(component) + " has no animatable property '" +
                  std::string(property) + "'";
    return writer;
}

}  // namespace stage
