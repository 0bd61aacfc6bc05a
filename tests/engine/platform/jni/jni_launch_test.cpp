// The launch flow with the Java stand-in of the host app as its host, through JNI: the splash
// sets up the bridge, asks the Java plugin to start, gets the go-ahead as a host message from
// the host's UI thread, and asks for the editor.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/stage.h"
#include "engine/platform/ad_networks.h"
#include "engine/platform/application.h"
#include "engine/platform/simulated_ad_network.h"
#include "src/ads/facebook_ad_handler.h"
#include "src/ads/google_ad_handlers.h"
#include "src/app/launch_app.h"
#include "src/app/package_manager.h"
#include "src/shared/logger_helper.h"
#include "tests/engine/platform/jni/java_test_host.h"

namespace stage::testing {
namespace {

// Stands in for the editor scene: notes each time it is asked for.
struct EditorScene : SceneLoader {
    // Counts calls to Build, so a test can tell a single go-ahead from none or a repeated one.
    int requests = 0;
    // Only "MainMenu" exists for this loader; a request under another name finds no scene here.
    bool HasScene(std::string_view name) const override { return name == "MainMenu"; }
    std::vector<std::unique_ptr<GameObject>> Build(std::string_view name) override {
        // Counted whatever the name; the scene handed back is a single detached root, such as
        // "MainMenu root", with nothing of the real editor in it.
        ++requests;
        std::vector<std::unique_ptr<GameObject>> roots;
        roots.push_back(GameObject::CreateDetached(std::string(name) + " root"));
        return roots;
    }
};

// Runs an engine as the Android app with the Java host installed as its interop backend. The
// constructor sets up the surroundings, Splash builds the launch scene, and the tests then step
// frames by hand, alternating with waits for the host's UI thread.
class JniLaunchTest : public ::testing::Test {
  protected:
    JniLaunchTest() : engine(std::make_unique<FixedClock>(1.0 / 30), EngineOptions{1}) {
        ApplicationIdentity identity;
        identity.identifier = "com.example.reel";
        identity.version = "1.2";
        Application::SetIdentity(identity);
        // Platform and interop backend are set through static calls that outlast the fixture, so
        // the destructor puts both back for the tests that follow.
        Application::SetPlatform(RuntimePlatform::Android);
        engine.scenes().SetLoader(&scenes);
        auto& networks = engine.Service<AdNetworks>();
        networks.Install("google", std::make_shared<SimulatedAdNetwork>(engine, "Google"));
        networks.Install("facebook", std::make_shared<SimulatedAdNetwork>(engine, "Facebook"));
        host = std::make_unique<JavaHost>(engine);
        JavaInterop::Install(host->backend());
    }
    ~JniLaunchTest() override {
        // Lets calls already posted to the UI thread finish while the backend is still installed
        // and the engine and host still exist.
        host->WaitForUiThread();
        JavaInterop::Install(nullptr);
        engine.scenes().SetLoader(nullptr);
        Application::SetPlatform(RuntimePlatform::Desktop);
    }

    // Builds the launch scene without running a frame, so a test can set the host's answer before
    // or after it.
    void Splash() {
        settings = std::make_shared<APPMANAGER>();
        settings->isLogEnabled = true;
        settings->isTesOnlineAd = true;
        GameObject::Create("Logger").AddComponent<LoggerHelper>().appManager = settings;
        GameObject::Create("PackageManager").AddComponent<PackageManager>();
        auto& ads = GameObject::Create("Ads");
        ads.AddComponent<GoogleADHandlers>();
        ads.AddComponent<FaceBookADHandler>();
        auto& canvas = GameObject::Create("Canvas", TransformKind::Rect);
        auto& version = GameObject::Create("Version", canvas, TransformKind::Rect);
        auto& noInternet = GameObject::Create("NoInternet", canvas, TransformKind::Rect);
        auto& updateDialog = GameObject::Create("Update", canvas, TransformKind::Rect);
        noInternet.SetActive(false);
        updateDialog.SetActive(false);
        LaunchApp& splash = GameObject::Create("LaunchApp").AddComponent<LaunchApp>();
        splash.interAd = ADSPlatform::N;
        splash.versionText = version.AddComponent<Text>();
        splash.noInternet = noInternet;
        splash.updateDialog = updateDialog;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.RunFrame();
    }

    LogCapture log;
    std::shared_ptr<APPMANAGER> settings;  // the logger holds it weakly
    // Declared before the engine, which is given its address as loader: members go in reverse
    // order, so the host goes first, then the engine, then this.
    EditorScene scenes;
    Engine engine;
    std::unique_ptr<JavaHost> host;
};

TEST_F(JniLaunchTest, TheSplashReachesTheEditorOnTheJavaHostsGoAhead) {
    // Set before the splash runs, so that its start call is answered. The second text matches the
    // name of the object Splash creates to hold the LaunchApp component.
    host->Control("answer", {"POPVideoStart", "LaunchApp", "LoadPreviewAndroidScreen"});
    Splash();
    Frames(1);
    // The start call is made on the UI thread; without this wait it might not be in the list yet.
    // Taking the calls also empties the list, which is why the later check sees CallHome alone.
    host->WaitForUiThread();
    EXPECT_THAT(host->TakeCalls(),
                ::testing::ElementsAre("instance()", "setContext(activity)",
                                       "setTestMode(activity)", "POPVideoStart(activity) [ui]"));
    EXPECT_EQ(scenes.requests, 0) << "the go-ahead is in the inbox, not yet delivered";
    Frames(2);
    EXPECT_EQ(scenes.requests, 1) << log.Text();
    EXPECT_THAT(host->TakeCalls(), ::testing::ElementsAre("CallHome(activity)"));
    EXPECT_TRUE(log.Contains("LoadPreviewAndroidScreen")) << log.Text();
}

TEST_F(JniLaunchTest, WithoutTheGoAheadTheSplashWaitsAndARetryAsksTheJavaHostAgain) {
    Splash();
    // 120 frames of 1/30 s make four seconds on the engine's clock, with no answer set for the
    // start call.
    Frames(4 * 30);
    EXPECT_EQ(scenes.requests, 0) << "on Android only the host's go-ahead opens the editor";
    LaunchApp* splash = GameObject::FindByName("LaunchApp")->GetComponent<LaunchApp>();
    // The answer is now tied to the call that a retry makes, and must be in place before the
    // click.
    host->Control("answer", {"LuanchApp", "LaunchApp", "LoadPreviewAndroidScreen"});
    splash->OnClickRetry();
    host->WaitForUiThread();
    Frames(1);
    EXPECT_EQ(scenes.requests, 1) << log.Text();
    // The calls from the splash's start were not taken earlier and are still in the list, so this
    // looks for the retry's call among them.
    EXPECT_THAT(host->TakeCalls(), ::testing::Contains("LuanchApp(activity) [ui]"));
}

}  // namespace
}  // namespace stage::testing
