/*
 * On release, starts the fade, then the slideshow, then hides the overlay; a projector or player
 * that does not exist is skipped.
 */
#include "src/editor/slider_drag.h"

#include "src/editor/ui_manager.h"
#include "src/slideshow/projector.h"
#include "src/slideshow/transition_manager_optimized.h"

STAGE_REGISTER(SliderDrag) {}

void SliderDrag::OnPointerUp(stage::PointerEventData&) {
    if (Projector* projector = Projector::instance.Get()) projector->PlayFadeInOut();
    if (TransitionManagerOptimized* player = TransitionManagerOptimized::instance.Get())
        player->StartAnimation();
    UIManager::instance->replayPanel->SetActive(false);
}
