/*
 * Walks from the control's own object up through its parents, letting an enabled canvas group veto
 * it.
 */
#include "engine/ui/selectable.h"

#include "engine/core/game_object.h"
#include "engine/ui/canvas_group.h"

namespace stage {

STAGE_REGISTER(Selectable) {
    type.Field("interactable", &Selectable::interactable)
        .Field("targetGraphic", &Selectable::targetGraphic)
        .Operation("SetInteractable", &Selectable::SetInteractable);
}

bool Selectable::IsInteractable() const {
    if (!interactable || !IsAttached()) return interactable;
    for (const GameObject* object = &gameObject(); object; object = object->parent()) {
        auto* group = object->GetComponent<CanvasGroup>();
        if (!group || !group->enabled()) continue;
        // Tested before ignoreParentGroups, so a group that shuts out its parents can still block
        // the controls beneath it.
        if (!group->interactable) return false;
        if (group->ignoreParentGroups) break;
    }
    return true;
}

}  // namespace stage
