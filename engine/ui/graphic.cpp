/*
 * Registers a graphic's fields and its colour property, and supplies the fallbacks for drawing:
 * the shared default material when it has none of its own, and an empty rect without a
 * RectTransform.
 */
#include "engine/ui/graphic.h"

#include "engine/core/game_object.h"
#include "engine/core/rect_transform.h"

namespace stage {

STAGE_REGISTER(Graphic) {
    type.Field("color", &Graphic::color_)
        .Field("material", &Graphic::material_)
        .Field("raycastTarget", &Graphic::raycastTarget)
        .Property("color", &Graphic::color, &Graphic::SetColor);
}

const std::shared_ptr<Material>& Graphic::DefaultMaterial() {
    // Made on the first call and kept, so graphics without their own material return the same
    // pointer.
    static const std::shared_ptr<Material> material =
        Material::WithShader("UI/Default", "Default UI Material");
    return material;
}

Material* Graphic::material() const {
    if (Material* own = material_.Get()) return own;
    return DefaultMaterial().get();
}

Rect Graphic::rect() const {
    if (RectTransform* rt = gameObject().rectTransform()) return rt->rect();
    return {};
}

}  // namespace stage
