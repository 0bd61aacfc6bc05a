// The launch flow: when the splash asks for the editor, with and without a host, with and
// without an interstitial; the dialogs; the permission check; the way back to the splash.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "engine/core/stage.h"
#include "engine/platform/ad_networks.h"
#include "engine/platform/application.h"
#include "engine/platform/runtime_permissions.h"
#include "engine/platform/simulated_ad_network.h"
#include "player/host/host_simulator.h"
#include "src/ads/ad_gate.h"
#include "src/ads/facebook_ad_handler.h"
#include "src/ads/google_ad_handlers.h"
#include "src/app/launch_app.h"
#include "src/app/load_next_scene.h"
#include "src/app/package_manager.h"
#include "src/shared/logger_helper.h"
#include "src/shared/store_page.h"

namespace {

// These tests run the launch flow frame by frame on a fixed clock of 30 frames a second, so a wait
// in seconds becomes an exact number of frames. The fixture puts simulated ad networks, and for
// Android a simulated host, around the real launch components. `Splash` builds the scene objects,
// a test steps time or sends host messages, and the results are read from recorded scene builds,
// ad requests, host calls and the log. Host, permissions, URL opener and platform are installed
// through static calls, so the fixture resets them after each test.
constexpr double kFrame = 1.0 / 30;

// Stands in for the editor and splash scenes: notes when each was built.
struct SceneRecorder : stage::SceneLoader {
    struct Build {
        std::string name;
        std::int64_t frame;
        double time;
    };
    std::vector<Build> builds;
    bool HasScene(std::string_view name) const override {
        // The editor is "MainMenu" here; the loader denies having any other scene but these two.
        return name == "MainMenu" || name == "Splash";
    }
    std::vector<std::unique_ptr<stage::GameObject>> Build(std::string_view name) override {
        // Frame and time are taken during the build itself, so a test can match it with a host
        // call in the same frame or measure the wait before it.
        builds.push_back({std::string(name), stage::Time::frameCount(), stage::Time::time()});
        std::vector<std::unique_ptr<stage::GameObject>> roots;
        // One detached root is enough, since the tests look at when a scene was built and not at
        // what it holds. The caller takes ownership.
        roots.push_back(stage::GameObject::CreateDetached(std::string(name) + " root"));
        return roots;
    }
    int Count(const std::string& name) const {
        int n = 0;
        // Each comparison adds 0 or 1, so a scene built twice counts 2; that is how a repeated
        // editor load shows up.
        for (auto& b : builds) n += b.name == name;
        return n;
    }
};

class LaunchTest : public ::testing::Test {
  protected:
    LaunchTest() : engine(std::make_unique<stage::FixedClock>(kFrame), stage::EngineOptions{1}) {
        stage::ApplicationIdentity identity;
        identity.identifier = "com.example.reel";
        identity.version = "1.2";
        stage::Application::SetIdentity(identity);
        // The engine gets a plain pointer to a fixture member, which the destructor takes back.
        engine.scenes().SetLoader(&scenes);

        google = std::make_shared<stage::SimulatedAdNetwork>(engine, "Google");
        facebook = std::make_shared<stage::SimulatedAdNetwork>(engine, "Facebook");
        // Half a second puts the ad's answer well before the 3 second go-ahead. Tests that need a
        // later answer raise this before they step time.
        google->settings().latencySeconds = facebook->settings().latencySeconds = 0.5;
        engine.Service<stage::AdNetworks>().Install("google", google);
        engine.Service<stage::AdNetworks>().Install("facebook", facebook);

        settings = std::make_shared<APPMANAGER>();
        settings->isLogEnabled = true;
        settings->GoogleInterId = "google-inter";
        settings->FacebookInterId = "facebook-inter";
        store = std::make_shared<StorePage>();
        store->storeAddress = "https://store.example/";
    }
    // The body runs while the engine member is still alive, so its loader can be cleared here.
    // Without the other resets, the next test would start as Android with this test's host.
    ~LaunchTest() override {
        engine.scenes().SetLoader(nullptr);
        stage::JavaInterop::Install(nullptr);
        stage::RuntimePermissions::Install(nullptr);
        stage::Application::SetUrlOpener({});
        stage::Application::SetPlatform(stage::RuntimePlatform::Desktop);
    }

    // Plays the host app: the platform reads Android and the simulator answers the calls.
    pulsereel::HostSimulator& PlayHost() {
        pulsereel::HostSettings hostSettings;
        hostSettings.applicationId = "com.example.reel";
        // The fixture shares ownership with `JavaInterop`, so tests can go on scripting the host
        // and reading its calls.
        host = std::make_shared<pulsereel::HostSimulator>(engine, hostSettings);
        // The host goes in before the platform reads Android, so there is no moment at which
        // Android has no host to answer. Tests call this before `Splash`.
        stage::JavaInterop::Install(host);
        stage::Application::SetPlatform(stage::RuntimePlatform::Android);
        return *host;
    }

    // The splash's objects as the scene holds them: the long-lived services, then the splash.
    LaunchApp& Splash(ADSPlatform interAd) {
        // The settings object is shared, so a test that changes `settings` before calling `Splash`
        // sees the change take effect here.
        stage::GameObject::Create("Logger").AddComponent<LoggerHelper>().appManager = settings;
        stage::GameObject::Create("PackageManager").AddComponent<PackageManager>();
        auto& ads = stage::GameObject::Create("Ads");
        ads.AddComponent<GoogleADHandlers>();
        ads.AddComponent<FaceBookADHandler>();

        auto& canvas = stage::GameObject::Create("Canvas", stage::TransformKind::Rect);
        auto& version = stage::GameObject::Create("Version", canvas, stage::TransformKind::Rect);
        noInternet = &stage::GameObject::Create("NoInternet", canvas, stage::TransformKind::Rect);
        updateDialog = &stage::GameObject::Create("Update", canvas, stage::TransformKind::Rect);
        // Both dialogs start hidden, so finding one active later proves that a message showed it.
        noInternet->SetActive(false);
        updateDialog->SetActive(false);

        LaunchApp& splash = stage::GameObject::Create("LaunchApp").AddComponent<LaunchApp>();
        // No frame runs inside this method, so all the fields are set before the splash sees its
        // first frame.
        splash.interAd = interAd;
        splash.versionText = version.AddComponent<stage::Text>();
        splash.noInternet = *noInternet;
        splash.updateDialog = *updateDialog;
        splash.storePage = store;
        // The returned reference dangles once the editor replaces the splash's scene. This handle
        // turns empty instead, which lets a test check that the splash is gone.
        splashRef = splash;
        return splash;
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.RunFrame();
    }
    // Adding 0.5 rounds to the nearest frame: 2.9 s gives 87 frames, even if the division lands
    // just under 87 and the cast would cut it to 86.
    void Seconds(double seconds) { Frames(static_cast<int>(seconds / kFrame + 0.5)); }
    int EditorLoads() const { return scenes.Count("MainMenu"); }
    bool Shown(stage::SimulatedAdNetwork& network) const {
        // `rfind` with position 0 is a prefix test, so load requests don't count. A match means a
        // show was requested.
        for (auto& r : network.requests())
            if (r.rfind("interstitial show", 0) == 0) return true;
        return false;
    }

    stage::LogCapture log;
    SceneRecorder scenes;
    // Declared after `log` and `scenes`, so it is built after them and destroyed before them; the
    // loader outlives the engine that points to it.
    stage::Engine engine;
    std::shared_ptr<stage::SimulatedAdNetwork> google, facebook;
    std::shared_ptr<APPMANAGER> settings;
    std::shared_ptr<StorePage> store;
    std::shared_ptr<pulsereel::HostSimulator> host;
    stage::Ref<LaunchApp> splashRef;
    // Plain pointers to objects of the splash's scene, set by `Splash`; they are not valid once
    // that scene has been replaced.
    stage::GameObject* noInternet = nullptr;
    stage::GameObject* updateDialog = nullptr;
};

TEST_F(LaunchTest, OffAndroidWithoutAnAdTheEditorIsRequestedThreeSecondsAfterTheStart) {
    LaunchApp& splash = Splash(ADSPlatform::N);
    Frames(1);
    // Read after the first frame, so the wait is measured from the frame in which the splash
    // started.
    const double started = engine.time().time;
    EXPECT_EQ(splash.versionText->text(), "VERSION 1.2");
    EXPECT_TRUE(splash.isADResponseReceived) << "no ad: answered at once";
    Seconds(2.9);
    EXPECT_EQ(EditorLoads(), 0);
    Seconds(0.2);
    // An assertion, because the next lines read `builds[0]`, which doesn't exist if nothing was
    // built.
    ASSERT_EQ(EditorLoads(), 1) << log.Text();
    EXPECT_GE(scenes.builds[0].time - started, 3.0 - 1e-6);
    // The load can only fall on a frame, so it may come up to one frame after 3 s. The 1e-6
    // absorbs rounding from adding up frame times.
    EXPECT_LE(scenes.builds[0].time - started, 3.0 + kFrame + 1e-6);
    EXPECT_TRUE(log.Contains("AD status GOOGLE : False FACEBOOK : False")) << log.Text();
    // Google may receive other requests, so only interstitial ones are ruled out; Facebook must
    // receive none at all.
    EXPECT_THAT(google->requests(),
                ::testing::Not(::testing::Contains(::testing::HasSubstr("interstitial"))));
    EXPECT_TRUE(facebook->requests().empty());
    EXPECT_FALSE(splashRef) << "the splash went with its scene";
    // The long-lived objects stayed.
    EXPECT_TRUE(PackageManager::instance);
    EXPECT_TRUE(LoggerHelper::instance);
    EXPECT_TRUE(GoogleADHandlers::instance);
    // Another second shows that the request isn't repeated.
    Seconds(1);
    EXPECT_EQ(EditorLoads(), 1);
    // Each line must be present; their order is not checked.
    for (const char* line :
         {"Starting app...", "Adapter: is initialized.", "Take Permission.", "CallingLaunchApp",
          "LoadPreviewAndroidScreen", "ProceedFurther 1", "ProceedFurther 2"})
        EXPECT_TRUE(log.Contains(line)) << line;
}

TEST_F(LaunchTest, AsAndroidTheSplashWaitsForTheHostsGoAheadAndCallsHomeInTheSameFrame) {
    PlayHost();
    std::vector<std::int64_t> callHomeFrames;
    // Notes the frame of each call as the host receives it, for comparison with the frame of the
    // editor's build.
    host->OnCall("CallHome", [&](const pulsereel::HostCall&) {
        callHomeFrames.push_back(stage::Time::frameCount());
    });
    settings->isTesOnlineAd = true;
    Splash(ADSPlatform::N);
    // More than three times the wait used off Android, which shows that no timer opens the editor
    // here.
    Seconds(10);
    // Calls made on the host's UI thread may still be pending; waiting makes the list below
    // complete.
    host->WaitForUiThread();
    EXPECT_EQ(EditorLoads(), 0) << "no go-ahead yet";
    auto pop = host->CallsNamed("POPVideoStart");
    ASSERT_EQ(pop.size(), 1u);
    EXPECT_TRUE(pop[0].onUiThread);
    EXPECT_EQ(host->CallsNamed("setTestMode").size(), 1u);
    EXPECT_TRUE(callHomeFrames.empty());

    // A repeated go-ahead is noted and changes nothing: one editor, one "CallHome".
    host->SendHostMessage("LaunchApp", "LoadPreviewAndroidScreen");
    // Both messages are sent before a frame runs, so the second go-ahead arrives before the scene
    // change can remove the splash.
    host->SendHostMessage("LaunchApp", "LoadPreviewAndroidScreen");
    Frames(1);
    ASSERT_EQ(EditorLoads(), 1) << log.Text();
    ASSERT_EQ(callHomeFrames.size(), 1u);
    EXPECT_EQ(callHomeFrames[0], scenes.builds[0].frame);
    EXPECT_EQ(host->CallsNamed("CallHome")[0].Describe(), "CallHome(activity)");
    EXPECT_TRUE(log.Contains("The go-ahead has already arrived")) << log.Text();
}

// One row per network: `name` becomes the test's suffix and `interAd` selects the splash's ad.
struct NetworkCase {
    const char* name;
    ADSPlatform interAd;
};

// Runs each test below once per network, with `Network()` returning the simulated network that the
// splash is set to use.
class LaunchAd : public LaunchTest, public ::testing::WithParamInterface<NetworkCase> {
  protected:
    stage::SimulatedAdNetwork& Network() {
        return GetParam().interAd == ADSPlatform::G ? *google : *facebook;
    }
};

// The failure arrives after 0.5 s, yet the editor is looked for at 3.1 s, just after the usual
// wait.
TEST_P(LaunchAd, AFailedLoadOpensTheEditorWithoutAnAd) {
    Network().settings().interstitial = stage::AdFill::Failure;
    Splash(GetParam().interAd);
    Seconds(3.1);
    EXPECT_EQ(EditorLoads(), 1) << log.Text();
    EXPECT_FALSE(Shown(Network()));
    EXPECT_TRUE(log.Contains("AD status GOOGLE : False FACEBOOK : False")) << log.Text();
}

TEST_P(LaunchAd, ALoadedInterstitialOpensTheEditorOnlyWhenClosedAndExactlyOnce) {
    // The ad shows at about 3 s and closes itself at about 5 s. The checks fall at 3.1 s and 4.9
    // s, with no editor yet, then at 5.3 s with one, and at 7.3 s with still only one.
    Network().settings().autoCloseSeconds = 2;
    Splash(GetParam().interAd);
    Seconds(3.1);
    EXPECT_TRUE(log.Contains("Ad Responce is reveiced")) << log.Text();
    EXPECT_TRUE(Shown(Network())) << "the go-ahead came and the ad was loaded";
    EXPECT_EQ(EditorLoads(), 0) << "the ad is on screen";
    Seconds(1.8);
    EXPECT_EQ(EditorLoads(), 0);
    Seconds(0.4);
    EXPECT_EQ(EditorLoads(), 1) << log.Text();
    Seconds(2);
    EXPECT_EQ(EditorLoads(), 1);
}

TEST_P(LaunchAd, AnAdThatIsNoLongerLoadedWhenTheWaitEndsIsNotShown) {
    Splash(GetParam().interAd);
    Seconds(1);  // loaded after 0.5 s
    // A reference to the handler's own flag, so the test can change what the splash will read when
    // the wait ends.
    bool& loaded = GetParam().interAd == ADSPlatform::G
                       ? GoogleADHandlers::instance->isInterstitialLoaded
                       : FaceBookADHandler::instance->isInterstitialLoaded;
    // Proves that the ad did load, so the missing show below comes from clearing the flag and not
    // from a failed load.
    ASSERT_TRUE(loaded);
    loaded = false;
    Seconds(2.1);
    EXPECT_EQ(EditorLoads(), 1) << log.Text();
    EXPECT_FALSE(Shown(Network()));
}

TEST_P(LaunchAd, ANetworkThatNeverAnswersHoldsTheSplashOnlyUntilTheGatesTimeout) {
    // An answer this late cannot arrive within the test, so only the gate's timeout can end the
    // wait.
    Network().settings().latencySeconds = 1e9;
    Splash(GetParam().interAd);
    Frames(1);
    const double started = engine.time().time;
    // The checks sit 0.2 s on either side of the timeout: this step stops short of it, and the
    // next 0.4 s passes it.
    Seconds(AdGate::kAnswerTimeout - 0.2);
    EXPECT_EQ(EditorLoads(), 0) << "the go-ahead came at 3 s; the answer is still awaited";
    Seconds(0.4);
    ASSERT_EQ(EditorLoads(), 1) << log.Text();
    // One frame of slack, since the gate's wait may have begun a frame before `started` was read.
    EXPECT_GE(scenes.builds[0].time - started, AdGate::kAnswerTimeout - kFrame - 1e-6);
    EXPECT_TRUE(log.Contains("No answer from the ad network")) << log.Text();
    EXPECT_FALSE(Shown(Network()));
}

TEST_P(LaunchAd, AShowThatPutsNothingOnScreenOpensTheEditorAtOnce) {
    // The handler believes it has an ad that the network no longer holds: the show only
    // logs, and no close will ever come.
    Network().settings().interstitial = stage::AdFill::NoFill;
    Splash(GetParam().interAd);
    Seconds(1);
    bool& loaded = GetParam().interAd == ADSPlatform::G
                       ? GoogleADHandlers::instance->isInterstitialLoaded
                       : FaceBookADHandler::instance->isInterstitialLoaded;
    ASSERT_FALSE(loaded);
    // Set by hand after the network gave no ad, so handler and network disagree when the splash
    // asks for the show.
    loaded = true;
    Seconds(2.1);
    EXPECT_TRUE(log.Contains("The interstitial did not show")) << log.Text();
    EXPECT_EQ(EditorLoads(), 1) << log.Text();
}

// The last argument names the cases, so a failure reads "Google" or "Facebook" instead of an
// index. GoogleTest allows only letters, digits and underscores there.
INSTANTIATE_TEST_SUITE_P(Networks, LaunchAd,
                         ::testing::Values(NetworkCase{"Google", ADSPlatform::G},
                                           NetworkCase{"Facebook", ADSPlatform::F}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LaunchTest, TheHostsDialogsAndTheirButtons) {
    PlayHost();
    std::vector<std::string> opened;
    // Records the address instead of opening it, and reports success.
    stage::Application::SetUrlOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    LaunchApp& splash = Splash(ADSPlatform::N);
    Frames(1);

    host->SendHostMessage("LaunchApp", "ShowNoInternetDialog");
    // Host messages take effect when a frame runs, so the dialog is checked only after one.
    Frames(1);
    EXPECT_TRUE(noInternet->activeSelf());
    EXPECT_TRUE(log.Contains("Calling No internet Dialog.!"));
    splash.OnClickRetry();
    EXPECT_FALSE(noInternet->activeSelf());
    host->WaitForUiThread();
    auto retry = host->CallsNamed("LuanchApp");
    ASSERT_EQ(retry.size(), 1u);
    EXPECT_TRUE(retry[0].onUiThread);

    host->SendHostMessage("LaunchApp", "ShowUpdateAvailableDialog");
    // Both dialogs are up at once, so the later click must be seen to hide both, not just the
    // update one.
    host->SendHostMessage("LaunchApp", "ShowNoInternetDialog");
    Frames(1);
    EXPECT_TRUE(updateDialog->activeSelf());
    splash.OnUpdateClick();
    EXPECT_THAT(opened, ::testing::ElementsAre(
                            "https://store.example/store/apps/details?id=com.example.reel"));
    splash.OnLaterClick();
    EXPECT_FALSE(updateDialog->activeSelf());
    EXPECT_FALSE(noInternet->activeSelf());
    EXPECT_EQ(EditorLoads(), 0) << "the splash keeps waiting for the go-ahead";

    // The splash shares this object, so clearing the address here changes what its next click
    // reads. The count of opened pages must then stay at 1.
    store->storeAddress.clear();
    EXPECT_THROW(splash.OnUpdateClick(), std::invalid_argument)
        << "no store address is a clear error";
    EXPECT_EQ(opened.size(), 1u);
}

// Permissions missing from `states` count as granted, so each case below changes exactly one
// permission.
struct FixedPermissions final : stage::RuntimePermissions {
    std::map<std::string, stage::PermissionState> states;
    int settingsOpened = 0;
    stage::PermissionState Check(const std::string& permission) override {
        auto found = states.find(permission);
        return found == states.end() ? stage::PermissionState::Granted : found->second;
    }
    void OpenApplicationSettings() override { ++settingsOpened; }
};

TEST_F(LaunchTest, OnlyAPermissionDeniedForGoodCounts) {
    LaunchApp& splash = Splash(ADSPlatform::N);
    EXPECT_FALSE(splash.IsAnyPermissionPerminantDenied()) << "the desktop grants every permission";
    EXPECT_NO_THROW(splash.OpenSetting());

    // `denied` is the answer expected from the splash when only `permission` is in `state`.
    struct Case {
        const char* permission;
        stage::PermissionState state;
        bool denied;
    };
    for (const Case& c :
         {Case{"android.permission.RECORD_AUDIO", stage::PermissionState::ShouldAsk, false},
          Case{"android.permission.READ_EXTERNAL_STORAGE", stage::PermissionState::DeniedForGood,
               true},
          Case{"android.permission.WRITE_EXTERNAL_STORAGE", stage::PermissionState::DeniedForGood,
               true},
          Case{"android.permission.RECORD_AUDIO", stage::PermissionState::DeniedForGood, true},
          Case{"android.permission.CAMERA", stage::PermissionState::DeniedForGood, false}}) {
        // A new object for each case, so no earlier state remains and the settings count starts
        // from 0.
        auto permissions = std::make_shared<FixedPermissions>();
        permissions->states[c.permission] = c.state;
        stage::RuntimePermissions::Install(permissions);
        EXPECT_EQ(splash.IsAnyPermissionPerminantDenied(), c.denied) << c.permission;
        splash.OpenSetting();
        EXPECT_EQ(permissions->settingsOpened, 1);
    }
}

TEST_F(LaunchTest, LoadNextSceneGoesBackToTheSplashAfterTenSecondsOfGameTime) {
    stage::GameObject::Create("Back").AddComponent<LoadNextScene>();
    // 297 frames, just short of ten seconds; the next 6 frames carry the clock to 10.1 s.
    Seconds(9.9);
    EXPECT_EQ(scenes.Count("Splash"), 0);
    Seconds(0.2);
    EXPECT_EQ(scenes.Count("Splash"), 1);
}

}  // namespace
