// Registration of the small UI components that carry only fields.
#include "engine/ui/canvas_group.h"
#include "engine/ui/mask.h"
#include "engine/ui/rect_mask.h"

namespace stage {

// Registers the fields of three UI component types so they can be reached by name. The alpha of
// CanvasGroup appears both as the stored field and as a property whose writes go through SetAlpha;
// RectMask registers a type without fields.
STAGE_REGISTER(CanvasGroup) {
    type.Field("alpha", &CanvasGroup::alpha_)
        .Field("interactable", &CanvasGroup::interactable)
        .Field("blocksRaycasts", &CanvasGroup::blocksRaycasts)
        .Field("ignoreParentGroups", &CanvasGroup::ignoreParentGroups)
        .Property("alpha", &CanvasGroup::alpha, &CanvasGroup::SetAlpha)
        .Operation("SetAlpha", &CanvasGroup::SetAlpha);
}

STAGE_REGISTER(RectMask) {}

STAGE_REGISTER(Mask) {
    type.Field("showMaskGraphic", &Mask::showMaskGraphic);
}

}  // namespace stage
