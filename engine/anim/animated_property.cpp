#include "engine/anim/animated_property.h"

#include "engine/core/game_object.h"
#include "engine/core/rect_transform.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"

namespace stage {
namespace {

// "localScale.y" -> ("localScale", 1); an axis letter from `letters`, or -1.
int AxisOf(std::string_view property, std::string_view base, std::string_view letters) {
    if (property.size() != base.size() + 2 || property.substr(0, base.size()) != base ||
        property[base.size()] != '.')
        return -1;
    std::size_t at = letters.find(property.back());
    return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

float& Axis(Vector3& v, int axis) {
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}
float& Axis(Vector2& v, int axis) {
    return axis == 0 ? v.x : v.y;
}
float& Channel(Color& c, int channel) {
    return channel == 0 ? c.r : channel == 1 ? c.g : channel == 2 ? c.b : c.a;
}

PropertyWriter TransformWriter(std::string_view property, bool rect) {
    if (int axis = AxisOf(property, "localPosition", "xyz"); axis >= 0) {
        return [axis](GameObject&, Component* c, float value) {
            auto* t = static_cast<Transform*>(c);
            Vector3 p = t->localPosition();
            Axis(p, axis) = value;
            t->SetLocalPosition(p);
        };
    }
    if (int axis = AxisOf(property, "localEulerAngles", "xyz"); axis >= 0) {
        return [axis](GameObject&, Component* c, float value) {
            auto* t = static_cast<Transform*>(c);
            Vector3 e = t->localEulerAngles();
            Axis(e, axis) = value;
            t->SetLocalEulerAngles(e);
        };
    }
    if (int axis = AxisOf(property, "localScale", "xyz"); axis >= 0) {
        return [axis](GameObject&, Component* c, float value) {
            auto* t = static_cast<Transform*>(c);
            Vector3 s = t->localScale();
            Axis(s, axis) = value;
            t->SetLocalScale(s);
        };
    }
    if (!rect) return {};
    if (int axis = AxisOf(property, "anchoredPosition", "xy"); axis >= 0) {
        return [axis](GameObject&, Component* c, float value) {
            auto* r = static_cast<RectTransform*>(c);
            Vector2 p = r->anchoredPosition();
            Axis(p, axis) = value;
            r->SetAnchoredPosition(p);
        };
    }
    if (int axis = AxisOf(property, "sizeDelta", "xy"); axis >= 0) {
        return [axis](GameObject&, Component* c, float value) {
            auto* r = static_cast<RectTransform*>(c);
            Vector2 s = r->sizeDelta();
            Axis(s, axis) = value;
            r->SetSizeDelta(s);
        };
    }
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
    PropertyWriter writer;
    if (type->IsA(Transform::StaticType()))
        writer = TransformWriter(property, type->IsA(RectTransform::StaticType()));
    if (!writer && type->IsA(Graphic::StaticType())) {
        if (int channel = AxisOf(property, "color", "rgba"); channel >= 0) {
            writer = [channel](GameObject&, Component* c, float value) {
                auto* g = static_cast<Graphic*>(c);
                Color color = g->color();
                Channel(color, channel) = value;
                g->SetColor(color);
            };
        }
    }
    if (!writer && type->IsA(Image::StaticType()) && property == "fillAmount")
        writer = [](GameObject&, Component* c, float value) {
            static_cast<Image*>(c)->SetFillAmount(value);
        };
    if (!writer && type->IsA(CanvasGroup::StaticType()) && property == "alpha")
        writer = [](GameObject&, Component* c, float value) {
            static_cast<CanvasGroup*>(c)->SetAlpha(value);
        };
    if (!writer)
        problem = "a " + std::string(component) + " has no animatable property '" +
                  std::string(property) + "'";
    return writer;
}

}  // namespace stage
