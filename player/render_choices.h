// pulsereel — the choices of `pulsereel render` that are not user data, made once the user data
// is in, the way the host app and a user make them in the editor: the particle text and the
// motion switch arrive as the host's answers from its text and motion screens (host messages
// to UIManager), the length is set on the duration slider and let go, random transitions on
// their toggle, and in the export dialog the resolution on its toggles and the watermark with
// its remove button; then the dialog's export button is pressed.
//
// MakeEditorChoices returns a usage fault (a length outside the duration slider's range) or
// empty, and throws RenderInputError when the editor lacks a control. PressExport comes a frame
// later, once the host's messages have arrived; it throws RenderInputError without an export
// button. Main thread, with "MainMenu" running.
#pragma once

#include <string>

#include "player/host/host_simulator.h"
#include "player/render_input.h"

namespace pulsereel {

std::string MakeEditorChoices(const RenderInput& input, HostSimulator& host);
void PressExport();

}  // namespace pulsereel
