// stage — Button: runs its click actions when it is clicked.
//
// `onClick` holds the calls set in content and the listeners added in code
// (`button.onClick.AddListener(...)`); a click with the pointer, or Press() from code (what a
// popup's "cancel" does), runs them while the button is interactable. `lastClickCount` is
// the click count of the last pointer click (2 for a double tap). Main thread.
#pragma once

#include "engine/content/event_binding.h"
#include "engine/ui/pointer_event.h"
#include "engine/ui/selectable.h"

namespace stage {

class Button : public Selectable, public PointerClickHandler {
    STAGE_COMPONENT(Button, Selectable)

  public:
    EventBinding onClick;

    // Runs the click actions as a click would.
    void Press();
    int lastClickCount() const { return lastClickCount_; }

    void OnPointerClick(PointerEventData& event) override;

  private:
    int lastClickCount_ = 0;
};

}  // namespace stage
