// stage — the properties an animator curve can write, and how it writes them.
//
//   on "GameObject":            active                (on above 0.5)
//   on any component:           enabled               (on above 0.5)
//   on Transform/RectTransform: localPosition.x|y|z, localEulerAngles.x|y|z, localScale.x|y|z
//   on RectTransform:           anchoredPosition.x|y, sizeDelta.x|y
//   on a Graphic (Image, Text): color.r|g|b|a
//   on Image:                   fillAmount
//   on CanvasGroup:             alpha
//
// A component type matches its subclasses ("Graphic" animates any graphic). Each writer
// changes only its own axis or channel, so curves on x and y of one property combine.
// Main thread (writers touch live objects).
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
