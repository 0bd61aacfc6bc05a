// pulsereel — the desktop host: the host app's own screens, played in the desktop window.
//
// It answers the host simulator's calls as the phone's host app would, with the means a desktop
// has: photos or a song dropped onto the window are what the pickers send back
// (ImageController.GetSelectedImgPath with the paths joined by "?", and
// AudioManager.GetSelectedMusicPathFromAndroid); the text screen is a text field in the window
// that answers UIManager.ChangeText; the arranger keeps the order of the photos it was given;
// "GotoLauncherActivity" (home) ends the run; "GoBack" asks whether to leave the editor; the
// motion screen switches the composition's motion off and on again. The finished video
// ("videoComplete") is logged with its path and answered with Capture.OnStopCapturing, as the
// phone's host does once it has the file; "playerscreen" logs the video's path, and the core
// then opens the editor again. A call with no desktop meaning is written to the engine log
// with what was asked.
//
// The host hands the editor its web catalogues and its user data each time the editor opens
// (EditorOpened): the ones it was given (SetCatalogues, SetUserData), the user data with the
// photos and the song dropped since. The catalogues go first, so that the user data can select
// their entries.
//
// The text screen's state lives here; the window draws it (`onTextScreen`) and feeds it typed
// text, the input method's composition and the editing keys.
//
// Threads: the simulator calls the reactions on the calling thread (the main thread, or its UI
// thread for the runnables); everything the reactions touch on the main thread goes through
// the engine's inbox. The text screen and the drops are main-thread calls.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "player/host/host_simulator.h"

namespace pulsereel {

struct TextScreenState {
    bool open = false;
    std::string text;         // what the field holds
    std::string composition;  // what the input method is composing, not yet in `text`
};

class DesktopHost {
  public:
    DesktopHost(stage::Engine& engine, HostSimulator& host);

    // Called on the main thread whenever the text screen opens, changes or closes.
    std::function<void(const TextScreenState&)> onTextScreen;

    // Files dropped onto the window, in the order they came.
    void DropFiles(const std::vector<std::string>& paths);

    const TextScreenState& textScreen() const { return text_; }
    void TypeText(const std::string& utf8);
    void Compose(const std::string& utf8);
    void EraseLastCharacter();
    // Enter sends the field's text back; Escape closes the screen with the text it opened with.
    void FinishText(bool apply);

    const std::vector<std::string>& photos() const { return photos_; }

    // The user data (ThemeData JSON) the editor gets when it opens. Drops replace its photos
    // and song; a text that is not a JSON object goes to the editor as it is, for the intake
    // to report, and drops leave it alone.
    void SetUserData(std::string json);
    // The web catalogues of particles (ButtonGenerator.GenerateParticle) and transitions
    // (TransactionManager.GenerateParticleButtons); an empty one is not sent.
    void SetCatalogues(std::string particles, std::string transitions);
    const std::string& userData() const { return userData_; }
    // The editor has opened (first start or back from the render scene): it gets the
    // catalogues and the user data.
    void EditorOpened();
    // The path of the last finished video, as "videoComplete" named it; empty before.
    const std::string& lastVideo() const { return lastVideo_; }

  private:
    void React(const std::string& method, std::function<void(const HostCall&)> reaction);
    void OpenTextScreen(const std::string& text);
    void ShowTextScreen();
    // Sets one text field of the user data, when it is a JSON object.
    void RememberInUserData(const char* field, const std::string& value);

    stage::Engine& engine_;
    HostSimulator& host_;
    TextScreenState text_;
    std::string openedWith_;
    std::vector<std::string> photos_;  // the last photo list the pickers sent
    std::string userData_;
    std::string particleCatalogue_;
    std::string transitionCatalogue_;
    std::string lastVideo_;
    bool motionOn_ = true;  // the editor starts with motion on
};

}  // namespace pulsereel
