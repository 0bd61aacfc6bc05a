/*
 * Exposes Button's click actions to content and sends pointer clicks and calls from code through
 * the same interactable check.
 */
#include "engine/ui/button.h"

namespace stage {

STAGE_REGISTER(Button) {
    type.Field("onClick", &Button::onClick).Operation("Press", &Button::Press);
}

void Button::Press() {
    if (!isActiveAndEnabled() || !IsInteractable()) return;
    onClick.Invoke();
}

void Button::OnPointerClick(PointerEventData& event) {
    // Stored before Press so that listeners see this click's count; it changes even when Press
    // refuses to run.
    lastClickCount_ = event.clickCount;
    Press();
}

}  // namespace stage
