// pulsereel — the desktop host's text screen drawn in the window: a dimmed screen with a field
// that shows the text, the input method's composition in brackets and a caret, over the editor.
// It is made when the screen opens and taken away when it closes; while it is shown it takes
// the taps, as the phone's own text screen would. Main thread.
#pragma once

#include "engine/core/stage.h"
#include "engine/ui/text.h"
#include "player/host/desktop_host.h"

namespace pulsereel {

class TextFieldView {
  public:
    // Shows `state`: opens, updates or closes the field.
    void Show(const TextScreenState& state);

  private:
    stage::Ref<stage::GameObject> root_;
    stage::Ref<stage::Text> label_;
};

}  // namespace pulsereel
