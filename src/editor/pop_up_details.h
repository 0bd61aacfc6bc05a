// PopUpDetails — the parts of one popup of the editor (exit, resolution and export, ...), on the
// popup's root object: the dimming background and the dialog box that fade in and out, and the
// "cancel" button whose actions a default dismissal runs. UIManager::PopUpShowHide drives it.
#pragma once

#include "engine/core/stage.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"

class PopUpDetails : public stage::Component {
    STAGE_COMPONENT(PopUpDetails, stage::Component)

  public:
    stage::Ref<stage::GameObject> popUpPanel;
    stage::Ref<stage::CanvasGroup> mainDialog;
    stage::Ref<stage::Image> backGround;
    stage::Ref<stage::Button> dismissButton;  // may be empty
    bool isActive = false;                    // true while the popup is shown
};
