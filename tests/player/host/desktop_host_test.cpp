// The desktop host: the host app's screens answer the core's calls with the host messages a
// phone's host app sends, from drops, the text field and the window's keys.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/stage.h"
#include "player/host/desktop_host.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Stands where the core's receivers stand, and writes down what reaches it.
class Receiver : public stage::Component {
    STAGE_COMPONENT(Receiver, stage::Component)

  public:
    // One list for all receivers, so it keeps the order of arrival across objects. Being static,
    // it outlives each test and has to be cleared by the fixture.
    static inline std::vector<std::string> heard;
    // Every object carries the same component, so the object's name in front is what shows that a
    // message went to the right one.
    void Hear(const std::string& what) { heard.push_back(gameObject().name() + "." + what); }
    void ShowExitDialog() { Hear("ShowExitDialog"); }
    void ShowNoEditTextDialog() { Hear("ShowNoEditTextDialog"); }
    void MotionX() { Hear("MotionX"); }
    void DisableMotionEffect() { Hear("DisableMotionEffect"); }
    void LoadPreviewAndroidScreen() { Hear("LoadPreviewAndroidScreen"); }
    void ChangeText(const std::string& text) { Hear("ChangeText(" + text + ")"); }
    void GetSelectedImgPath(const std::string& paths) { Hear("GetSelectedImgPath(" + paths + ")"); }
    void GetSelectedMusicPathFromAndroid(const std::string& path) {
        Hear("GetSelectedMusicPathFromAndroid(" + path + ")");
    }
    void OnStopCapturing() { Hear("OnStopCapturing"); }
    void OnLoadUserData(const std::string& json) { Hear("OnLoadUserData(" + json + ")"); }
};

// Messages find their method by these strings, so a new method on Receiver hears nothing until it
// is listed here too.
STAGE_REGISTER(Receiver) {
    type.Operation("ShowExitDialog", &Receiver::ShowExitDialog)
        .Operation("ShowNoEditTextDialog", &Receiver::ShowNoEditTextDialog)
        .Operation("MotionX", &Receiver::MotionX)
        .Operation("DisableMotionEffect", &Receiver::DisableMotionEffect)
        .Operation("LoadPreviewAndroidScreen", &Receiver::LoadPreviewAndroidScreen)
        .Operation("ChangeText", &Receiver::ChangeText)
        .Operation("GetSelectedImgPath", &Receiver::GetSelectedImgPath)
        .Operation("GetSelectedMusicPathFromAndroid", &Receiver::GetSelectedMusicPathFromAndroid)
        .Operation("OnStopCapturing", &Receiver::OnStopCapturing)
        .Operation("OnLoadUserData", &Receiver::OnLoadUserData);
}

// Builds the engine, the simulated phone host and the desktop host on top, with one Receiver on
// each object the host addresses. Tests act through Call or directly on the desktop, run frames to
// let messages arrive, then compare what Receiver heard, what was logged and what the text screen
// showed.
class DesktopHostTest : public ::testing::Test {
  protected:
    DesktopHostTest()
        : engine(std::make_unique<stage::FixedClock>(1.0 / 30), stage::EngineOptions{1}),
          host(engine, pulsereel::HostSettings{"com.example.reel", "/tmp/videos", ""}),
          desktop(engine, host) {
        Receiver::heard.clear();
        for (const char* name : {"UIManager", "ImageController", "AudioManager", "LaunchApp",
                                 "Capture", "ButtonGenerator"})
            stage::GameObject::Create(name).AddComponent<Receiver>();
        // The class name is the package given in the host settings followed by the plugin's own
        // name, so the two must change together.
        plugin = host.FindClass("com.example.reel.AndroidPlugin");
        // Each change is recorded as text, a bar, then the composition, so "Hi|" means committed
        // text with nothing being composed.
        desktop.onTextScreen = [this](const pulsereel::TextScreenState& state) {
            shown.push_back(state.open ? state.text + "|" + state.composition : "closed");
        };
    }
    // Supplies the activity only when no arguments are given; a test that passes its own must
    // include the activity itself where the method expects one. Two frames then run, so the
    // messages have arrived when it returns.
    void Call(const std::string& method, stage::JavaArguments arguments = {}) {
        if (arguments.empty()) arguments.push_back(host.CurrentActivity());
        host.CallStaticVoid(plugin, method, arguments);
        engine.RunFrame();
        engine.RunFrame();
    }

    // Declaration order matters: the engine must exist before the host that takes it, and both
    // before the desktop. The log comes first so that it captures from the engine's construction
    // on.
    stage::LogCapture log;
    stage::Engine engine;
    pulsereel::HostSimulator host;
    pulsereel::DesktopHost desktop;
    stage::JavaObject plugin;
    std::vector<std::string> shown;
};

TEST_F(DesktopHostTest, TheHostsScreensAnswerAsThePhonesDo) {
    Call("POPVideoStart");
    Call("GoBack");
    // The same call twice gets two different answers, first DisableMotionEffect and then MotionX,
    // so the host has to remember the state in between.
    Call("ShowMotionEffect");
    Call("ShowMotionEffect");
    Call("ShowNoEditableText");
    EXPECT_THAT(Receiver::heard,
                ElementsAre("LaunchApp.LoadPreviewAndroidScreen", "UIManager.ShowExitDialog",
                            "UIManager.DisableMotionEffect", "UIManager.MotionX",
                            "UIManager.ShowNoEditTextDialog"));
    Call("CallHome");
    EXPECT_TRUE(log.Contains("host: CallHome(activity)")) << "no desktop screen: logged";
    Call("GotoLauncherActivity");
    EXPECT_TRUE(engine.quitRequested()) << "home ends the run";
}

TEST_F(DesktopHostTest, DroppedPhotosAndASongAreWhatThePickersSendAndTheArrangerKeepsTheOrder) {
    // The photos keep the order they were dropped in, b before a, and an upper-case extension
    // still counts as a photo. Photos go out as one message joined by '?', the song as another.
    desktop.DropFiles({"/p/b.JPG", "/p/a.png", "/m/song.mp3", "/p/notes.txt", "/p/what?.jpg"});
    engine.RunFrame();
    Call("ArrangePhotos");
    EXPECT_THAT(Receiver::heard,
                ElementsAre("ImageController.GetSelectedImgPath(/p/b.JPG?/p/a.png)",
                            "AudioManager.GetSelectedMusicPathFromAndroid(/m/song.mp3)",
                            "ImageController.GetSelectedImgPath(/p/b.JPG?/p/a.png)"));
    EXPECT_TRUE(log.Contains("/p/notes.txt"));
    EXPECT_TRUE(log.Contains("/p/what?.jpg")) << "a '?' would split the photo list";
}

TEST_F(DesktopHostTest, AFinishedVideoIsLoggedAndAnsweredAndThePlayerScreenNamesIt) {
    EXPECT_TRUE(desktop.lastVideo().empty());
    // The path is the only argument, so Call adds no activity in front of it.
    Call("videoComplete", {std::string("/v/Reel_1.mp4")});
    EXPECT_THAT(Receiver::heard, ElementsAre("Capture.OnStopCapturing"))
        << "the host answers once it has the file";
    EXPECT_TRUE(log.Contains("host: videoComplete: the video is at /v/Reel_1.mp4"));
    EXPECT_EQ(desktop.lastVideo(), "/v/Reel_1.mp4");

    stage::JavaObject instance = host.CallStaticObject(plugin, "instance", {});
    // An instance method taking a string array, so it goes straight to the host instead of through
    // Call, which makes static calls only.
    host.CallVoid(instance, "playerscreen", {std::vector<std::string>{"/v/Reel_1.mp4"}});
    engine.RunFrame();
    EXPECT_TRUE(log.Contains("host: playerscreen: the video /v/Reel_1.mp4 is ready"));
    EXPECT_EQ(Receiver::heard.size(), 1u) << "the core itself opens the editor again";
}

TEST_F(DesktopHostTest, EachOpeningOfTheEditorGetsTheUserDataWithWhatWasDroppedSince) {
    desktop.EditorOpened();
    engine.RunFrame();
    EXPECT_THAT(Receiver::heard, IsEmpty()) << "no user data: nothing to send";
    EXPECT_TRUE(log.Contains("drop photos onto the window"));

    desktop.SetUserData(R"({"song":"/m/a.ogg","imagepath":"/p/a.jpg","canvasMode":"S"})");
    desktop.EditorOpened();
    engine.RunFrame();
    desktop.DropFiles({"/p/b.jpg", "/p/c.jpg", "/m/b.mp3"});
    engine.RunFrame();
    // The drops have already sent their own picker messages by now; clearing them leaves only what
    // the opening itself sends.
    Receiver::heard.clear();
    desktop.EditorOpened();
    engine.RunFrame();
    // The dropped photos and song replace imagepath and song, while canvasMode stays as given. The
    // keys come out in alphabetical order, not in the order they were set.
    EXPECT_THAT(Receiver::heard, ElementsAre("ButtonGenerator.OnLoadUserData("
                                             R"({"canvasMode":"S","imagepath":"/p/b.jpg?/p/c.jpg",)"
                                             R"("song":"/m/b.mp3"}))"));

    // Text that is not a JSON object goes as it is, for the intake to report.
    desktop.SetUserData("not json");
    // No frame runs between this drop and the clear, so its message is still waiting and arrives
    // after it. The photo therefore comes on its own, ahead of the text it could not be merged
    // into.
    desktop.DropFiles({"/p/d.jpg"});
    Receiver::heard.clear();
    desktop.EditorOpened();
    engine.RunFrame();
    EXPECT_THAT(Receiver::heard, ElementsAre("ImageController.GetSelectedImgPath(/p/d.jpg)",
                                             "ButtonGenerator.OnLoadUserData(not json)"));
}

TEST_F(DesktopHostTest, TheTextScreenEditsTheCurrentTextWithCompositionAndWholeCharacters) {
    Call("SetTextData", {host.CurrentActivity(), std::string("Hi")});
    desktop.TypeText(" 🎉");
    // Composition is shown beside the text but is not yet part of it; the TypeText that follows
    // commits the final characters and empties it.
    desktop.Compose("にほ");
    desktop.TypeText("日本");
    // The last character is three bytes in UTF-8, and all of them must go: 日本 becomes 日, not a
    // broken string.
    desktop.EraseLastCharacter();
    desktop.FinishText(true);
    engine.RunFrame();
    EXPECT_THAT(shown, ElementsAre("Hi|", "Hi 🎉|", "Hi 🎉|にほ", "Hi 🎉日本|", "Hi 🎉日|", "closed"));
    EXPECT_THAT(Receiver::heard, ElementsAre("UIManager.ChangeText(Hi 🎉日)"));

    Receiver::heard.clear();
    Call("SetTextData", {host.CurrentActivity(), std::string("Old")});
    desktop.TypeText("er");
    desktop.FinishText(false);
    engine.RunFrame();
    EXPECT_THAT(Receiver::heard, ElementsAre("UIManager.ChangeText(Old)"))
        << "cancelled: the text it opened with, so the music resumes too";
    // Typing after the screen has closed must neither reopen it nor start a new text.
    desktop.TypeText("x");
    EXPECT_FALSE(desktop.textScreen().open);
}

}  // namespace
