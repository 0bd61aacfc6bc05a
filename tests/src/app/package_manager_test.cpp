// The host bridge: the plugin calls it makes on Android, and nothing elsewhere.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/stage.h"
#include "engine/platform/application.h"
#include "player/host/host_simulator.h"
#include "src/app/package_manager.h"

namespace {

// Checks how `PackageManager` turns its methods into calls on the host's plugin. With `PlayHost`,
// a simulator records each call and the tests compare the recorded text, argument by argument;
// without it the platform stays Desktop and the same methods must do nothing. `Bridge` creates the
// component under test. Host and platform are set through static calls, so the destructor puts
// them back for the next test.
class PackageManagerTest : public ::testing::Test {
  protected:
    PackageManagerTest()
        : engine(std::make_unique<stage::FixedClock>(1.0 / 30), stage::EngineOptions{1}) {
        stage::ApplicationIdentity identity;
        identity.identifier = "com.example.reel";
        stage::Application::SetIdentity(identity);
    }
    ~PackageManagerTest() override {
        stage::JavaInterop::Install(nullptr);
        stage::Application::SetPlatform(stage::RuntimePlatform::Desktop);
    }

    // Plays the host app: the platform reads Android and the simulator answers the calls.
    pulsereel::HostSimulator& PlayHost() {
        // The braces fill the settings in order: application id, video directory, music path. The
        // second is what `getDirectoryDCIM` answers in the tests.
        host = std::make_shared<pulsereel::HostSimulator>(
            engine, pulsereel::HostSettings{"com.example.reel", "/sdcard/DCIM/Reels",
                                            "/sdcard/Music/a.mp3"});
        stage::JavaInterop::Install(host);
        stage::Application::SetPlatform(stage::RuntimePlatform::Android);
        return *host;
    }

    // Each call creates a new object with a new component, so calling it twice in one test would
    // make a second bridge.
    PackageManager& Bridge() {
        return stage::GameObject::Create("PackageManager").AddComponent<PackageManager>();
    }

    // Gives the calls in recorded order. It reads `host`, which is null until `PlayHost` has run.
    std::vector<std::string> Calls() {
        std::vector<std::string> described;
        for (auto& c : host->calls()) described.push_back(c.Describe());
        return described;
    }

    stage::LogCapture log;
    stage::Engine engine;
    std::shared_ptr<pulsereel::HostSimulator> host;
};

TEST_F(PackageManagerTest, EachCallVariantPassesTheArgumentsOfThePluginsSignature) {
    PlayHost();
    PackageManager& bridge = Bridge();
    // Comes first and accounts for the first two recorded calls, `instance()` and
    // `setContext(activity)`.
    bridge.SetContex();
    bridge.CallStaticAndroidMethod("CallHome");
    // With a text argument this method sends the text alone, while the variant without one sends
    // the activity. The two overloads differ in more than the number of arguments.
    bridge.CallStaticAndroidMethod("videoComplete", "/sdcard/DCIM/Reels/Pulsereel_1.mp4");
    bridge.CallStaticAndroidMethodWithDataContext("SetTextData", "Happy birthday");
    // The braces make a list, which reaches the plugin as one array argument, hence the square
    // brackets in the expected text.
    bridge.CallAndroidMethodWithoutContextData("playerscreen",
                                               {"/sdcard/DCIM/Reels/Pulsereel_1.mp4"});
    EXPECT_EQ(bridge.CallStaticAndroidMethodwithContext("getDirectoryDCIM"), "/sdcard/DCIM/Reels");
    EXPECT_THAT(Calls(),
                ::testing::ElementsAre("instance()", "setContext(activity)", "CallHome(activity)",
                                       "videoComplete(\"/sdcard/DCIM/Reels/Pulsereel_1.mp4\")",
                                       "SetTextData(activity, \"Happy birthday\")",
                                       "playerscreen([\"/sdcard/DCIM/Reels/Pulsereel_1.mp4\"])",
                                       "getDirectoryDCIM(activity)"));
}

TEST_F(PackageManagerTest, UiThreadCallsReturnBeforeTheHostActsAndReadTheReferencesWhenTheyRun) {
    PlayHost();
    PackageManager& bridge = Bridge();
    bridge.SetContex();
    bridge.CallByRunOnUiThreadStaticWithContext("POPVideoStart");
    // The call is only queued for the host's UI thread when the bridge returns, so the record is
    // read after that thread has caught up.
    host->WaitForUiThread();
    auto calls = host->CallsNamed("POPVideoStart");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls[0].onUiThread);
    EXPECT_EQ(calls[0].Describe(), "POPVideoStart(activity)");
}

TEST_F(PackageManagerTest, AJavaFailureReachesTheCaller) {
    PlayHost();
    PackageManager& bridge = Bridge();
    bridge.SetContex();
    // The simulator doesn't know this name; its Java exception must pass through the bridge and
    // not be swallowed.
    EXPECT_THROW(bridge.CallStaticAndroidMethod("NoSuchCall"), stage::JavaException);
}

TEST_F(PackageManagerTest, OffAndroidEveryCallDoesNothingAndTextCallsReturnNone) {
    // No `PlayHost` here, so there is no host that could answer and any attempted call would have
    // nowhere to go.
    PackageManager& bridge = Bridge();
    EXPECT_NO_THROW(bridge.SetContex());
    EXPECT_NO_THROW(bridge.CallStaticAndroidMethod("CallHome"));
    EXPECT_NO_THROW(bridge.CallAndroidMethodWithoutContextData("playerscreen", {"/x.mp4"}));
    EXPECT_NO_THROW(bridge.CallByRunOnUiThreadStaticWithContext("POPVideoStart"));
    // An empty optional, not an empty text, tells the caller that there was no host to ask.
    for (const char* call : {"getDirectoryDCIM", "getBanner", "getInter", "GetDefaultMusicPath"})
        EXPECT_FALSE(bridge.CallStaticAndroidMethodwithContext(call).has_value()) << call;
}

TEST_F(PackageManagerTest, ASecondBridgeDestroysItsObjectAtOnceAndTheFirstStays) {
    PackageManager& first = Bridge();
    auto& later = stage::GameObject::Create("PackageManager (editor copy)");
    // Taken before the component is added, because `later` itself dangles once the second bridge
    // destroys its object.
    stage::Ref<stage::GameObject> laterRef(later);
    // The returned reference is dropped, since the component is gone with its object.
    later.AddComponent<PackageManager>();
    EXPECT_FALSE(laterRef) << "destroyed at once, not at the end of the frame";
    EXPECT_EQ(PackageManager::instance.Get(), &first);
    // The first bridge lives in the persistent scene, so loading another scene leaves it in place.
    EXPECT_EQ(first.gameObject().scene(), &engine.scenes().persistentScene());
}

}  // namespace
