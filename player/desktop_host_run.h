// pulsereel — the desktop as the host app for one window run: the host simulator answers the
// core's plugin calls, the platform reads as the phone's, and the desktop host's screens (drops,
// the text field, home) are wired into the window. Each time the editor opens (at the start and
// back from the render scene) the host hands it the web catalogues and the user data: the
// files given for them, or the built-in sample's particle catalogue and user data. Videos go into
// the video folder the host names for "getDirectoryDCIM". Main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace stage {
class Engine;
}

namespace pulsereel {

struct DesktopHostOptions {
    std::string contentFolder;            // holds the default song and the sample's media
    std::string videoFolder;              // empty: DefaultDesktopVideoFolder()
    std::optional<std::string> userData;  // the user data's text; none: the built-in sample
    // The web catalogues' texts; none: the built-in sample's particles and no transitions.
    std::optional<std::string> particleCatalogue;
    std::string transitionCatalogue;
};

// ~/Videos/Pulsereel, or Pulsereel in the temporary folder without a home.
std::string DefaultDesktopVideoFolder();

class DesktopHostRun {
  public:
    // Throws std::runtime_error when the video folder cannot be made.
    DesktopHostRun(stage::Engine& engine, DesktopHostOptions options);
    ~DesktopHostRun();

    const std::string& videoFolder() const;
    // The last finished video's path; empty before one is finished.
    const std::string& lastVideo() const;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace pulsereel
