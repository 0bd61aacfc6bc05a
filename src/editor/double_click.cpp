/*
 * Records every click's count, and on a double click raises the event before calling the editor.
 */
#include "src/editor/double_click.h"

#include "src/editor/ui_manager.h"

STAGE_REGISTER(DoubleClick) {
    type.Field("tap", &DoubleClick::tap);
}

void DoubleClick::OnPointerClick(stage::PointerEventData& event) {
    tap = event.clickCount;
    if (tap != 2) return;
    onDoubleClick.Invoke();
    UIManager::instance->HandleMotionEffect();
}
