// pulsereel — the desktop as the host app for one window run: the host simulator answers the
// core's plugin calls, the platform reads as the phone's, and the desktop host's screens (drops,
// the text field, home) are wired into the window. Main thread.
#pragma once

#include <memory>
#include <string>

namespace stage {
class Engine;
}

namespace pulsereel {

class DesktopHostRun {
  public:
    // `contentFolder` holds the default song the host hands out.
    DesktopHostRun(stage::Engine& engine, const std::string& contentFolder);
    ~DesktopHostRun();

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace pulsereel
