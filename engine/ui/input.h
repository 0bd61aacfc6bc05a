// stage — keys, as component code reads them: `Input::GetKeyDown(KeyCode::Escape)`.
//
// Key presses reach the engine through the event system (event_system.h), fed by the window
// or by code. "Down" is true only in the frame whose input phase saw the key go down, which
// is how the back key (Escape on the desktop, the back button on a phone) is read. With no
// event system nothing is ever pressed. Main thread.
#pragma once

#include <string_view>

namespace stage {

enum class KeyCode {
    Escape,
    Return,
    Space,
    Backspace,
    Tab,
    LeftArrow,
    RightArrow,
    UpArrow,
    DownArrow,
    F12,  // the developer's key: it shows and hides the log viewer
};
constexpr int kKeyCodeCount = 10;

// "Escape", "Return", ...; for logs and scripted input.
std::string_view KeyCodeName(KeyCode key);

class Input {
  public:
    // The key went down in this frame.
    static bool GetKeyDown(KeyCode key);
    // The key is held.
    static bool GetKey(KeyCode key);
    // The key went up in this frame.
    static bool GetKeyUp(KeyCode key);
};

}  // namespace stage
