// stage — the properties an animator curve can write, and how it writes them.
//
//   on "GameObject":   active               (on above 0.5)
//   on any component:  enabled              (on above 0.5)
//   on any component:  each property its class registers (registry.h) of these types:
//     float            "fillAmount", "alpha"
//     bool             on above 0.5
//     Vector2/3/4      "anchoredPosition.x", "localScale.z" (x, y, z, w)
//     Color            "color.r" (r, g, b, a)
//
// A component type matches its subclasses ("Graphic" animates any graphic), as the registry
// looks properties up through the base classes. Each writer goes through the property's
// setter and changes only its own axis or channel, so curves on x and y of one property
// combine. Main thread (writers touch live objects).
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace stage {

class GameObject;
class Component;

// Writes `value` to the property; `component` is null for "GameObject" properties.
using PropertyWriter = std::function<void(GameObject& object, Component* component, float value)>;

// The writer for `property` of the component type named `component`; an empty function
// when there is none, with the reason in `problem`.
PropertyWriter FindPropertyWriter(std::string_view component, std::string_view property,
                                  std::string& problem);

}  // namespace stage
