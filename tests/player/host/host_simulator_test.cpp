// The host simulator plays the host app's plugin: its method table, answers, UI thread and
// host messages back into the core.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "engine/core/stage.h"
#include "player/host/host_simulator.h"
#include "tests/engine/platform/host_call_table.h"

namespace pulsereel {
namespace {

// Drives the simulator through the same steps as the app: look up the plugin class, get the
// activity, make static or instance calls, then read back what was recorded. Work handed to the UI
// thread runs on another thread, so the tests wait for it before they read results, and messages
// sent back to a game object need an engine frame to arrive. The last part wraps the simulator in
// an adapter and runs the shared call-table suite against it.
class Receiver : public stage::Component {
    STAGE_COMPONENT(Receiver, stage::Component)

  public:
    std::vector<std::string> got;
    void LoadPreviewAndroidScreen() { got.push_back("go-ahead"); }
};

// Messages find the operation by this string, so it must match the name passed to SendHostMessage.
STAGE_REGISTER(Receiver) {
    type.Operation("LoadPreviewAndroidScreen", &Receiver::LoadPreviewAndroidScreen);
}

class HostSimulatorTest : public ::testing::Test {
  protected:
    HostSimulatorTest()
        : engine(std::make_unique<stage::FixedClock>(1.0 / 30), stage::EngineOptions{1}),
          host(engine, HostSettings{"com.example.reel", "/sdcard/DCIM/Reels",
                                    "/sdcard/Music/default.mp3"}) {}

    stage::JavaObject PluginClass() { return host.FindClass("com.example.reel.AndroidPlugin"); }

    // Declaration order matters: host is constructed from engine, so engine must come first, and
    // reverse destruction takes host down while engine and log still exist.
    stage::LogCapture log;
    stage::Engine engine;
    HostSimulator host;
};

TEST_F(HostSimulatorTest, AnswersThePluginsCallsAndRecordsTheirArguments) {
    stage::JavaObject cls = PluginClass();
    stage::JavaObject activity = host.CurrentActivity();
    stage::JavaObject plugin = host.CallStaticObject(cls, "instance", {});
    ASSERT_FALSE(plugin.IsNull());
    host.CallStaticVoid(cls, "setContext", {activity});
    EXPECT_EQ(host.CallStaticString(cls, "getDirectoryDCIM", {activity}), "/sdcard/DCIM/Reels");
    EXPECT_EQ(host.CallStaticString(cls, "GetDefaultMusicPath", {activity}),
              "/sdcard/Music/default.mp3");
    host.CallStaticVoid(cls, "SetTextData", {activity, std::string("Happy birthday")});
    // The inner vector is one array argument, not a list of arguments, which is why its
    // description has brackets inside the parentheses.
    host.CallVoid(plugin, "playerscreen", {std::vector<std::string>{"/sdcard/DCIM/Reels/a.mp4"}});
    auto calls = host.calls();
    // The six are instance, setContext, the two path getters, SetTextData and playerscreen;
    // looking up the class and the activity adds no entry. Indices 4 and 5 are therefore the last
    // two.
    ASSERT_EQ(calls.size(), 6u);
    EXPECT_EQ(calls[4].Describe(), "SetTextData(activity, \"Happy birthday\")");
    EXPECT_EQ(calls[5].Describe(), "playerscreen([\"/sdcard/DCIM/Reels/a.mp4\"])");
}

TEST_F(HostSimulatorTest, CallsThePluginDoesNotHaveFailAsJavaCallsWould) {
    stage::JavaObject cls = PluginClass();
    stage::JavaObject activity = host.CurrentActivity();
    stage::JavaObject plugin = host.CallStaticObject(cls, "instance", {});
    struct Bad {
        const char* what;
        std::function<void()> call;
    } cases[] = {
        {"unknown method", [&] { host.CallStaticVoid(cls, "SelfDestruct", {activity}); }},
        {"a path where an array belongs",
         [&] { host.CallVoid(plugin, "playerscreen", {std::string("/a.mp4")}); }},
        {"the activity where only the path belongs",
         [&] {
             // The path alone is the valid form, so an extra leading activity must be refused.
             host.CallStaticVoid(cls, "videoComplete", {activity, std::string("/a.mp4")});
         }},
        {"text and activity swapped",
         [&] {
             // Both arguments have types the method accepts, so this row fails only if types are
             // checked by position.
             host.CallStaticVoid(cls, "SetTextData", {std::string("t"), activity});
         }},
        {"an instance method called statically",
         [&] { host.CallStaticVoid(cls, "playerscreen", {std::vector<std::string>{"x"}}); }},
        {"a null activity", [&] { host.CallStaticVoid(cls, "CallHome", {stage::JavaObject{}}); }},
        {"a call on no class", [&] { host.CallStaticVoid({}, "CallHome", {activity}); }},
        {"another class", [&] { host.FindClass("com.other.AndroidPlugin"); }},
    };
    // The lambdas run here and not in the table, so each exception is caught for its own row and
    // the remaining rows still run.
    for (auto& c : cases) EXPECT_THROW(c.call(), stage::JavaException) << c.what;
    // The single recorded call is the successful instance call made during setup.
    EXPECT_EQ(host.calls().size(), 1u) << "failed calls are not recorded as made";
}

TEST_F(HostSimulatorTest, UiThreadCallsReturnAtOnceAndRunOnTheSimulatorsThread) {
    stage::JavaObject cls = PluginClass();
    stage::JavaObject activity = host.CurrentActivity();
    std::thread::id ranOn;
    host.RunOnUiThread(activity, [&] {
        ranOn = std::this_thread::get_id();
        host.CallStaticVoid(cls, "POPVideoStart", {activity});
    });
    // The lambda writes to locals captured by reference, so the wait must come before ranOn is
    // read or the test returns.
    host.WaitForUiThread();
    // An unset id would also differ from this thread's; the recorded call checked below is what
    // proves the lambda ran.
    EXPECT_NE(ranOn, std::this_thread::get_id());
    auto calls = host.CallsNamed("POPVideoStart");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls[0].onUiThread);
    host.ShowToast(activity, "Download failed", 0);
    host.WaitForUiThread();
    EXPECT_THAT(host.toasts(), ::testing::ElementsAre("Download failed"));
}

TEST_F(HostSimulatorTest, ReactionsSendHostMessagesThatArriveInTheNextFrame) {
    auto& receiver = stage::GameObject::Create("LaunchApp").AddComponent<Receiver>();
    host.OnCall("POPVideoStart", [&](const HostCall&) {
        host.SendHostMessage("LaunchApp", "LoadPreviewAndroidScreen");
    });
    stage::JavaObject cls = PluginClass();
    stage::JavaObject activity = host.CurrentActivity();
    host.RunOnUiThread(activity, [&] { host.CallStaticVoid(cls, "POPVideoStart", {activity}); });
    host.WaitForUiThread();
    // The reaction has already sent its message by now, yet nothing arrives until a frame runs.
    EXPECT_TRUE(receiver.got.empty());
    engine.RunFrame();
    EXPECT_THAT(receiver.got, ::testing::ElementsAre("go-ahead"));
}

TEST(NoJavaInterop, DoesNothingAndReturnsNothing) {
    stage::JavaInterop::Install(nullptr);
    stage::JavaInterop& java = stage::JavaInterop::Current();
    EXPECT_TRUE(java.CurrentActivity().IsNull());
    stage::JavaObject cls = java.FindClass("com.example.AndroidPlugin");
    EXPECT_TRUE(cls.IsNull());
    // An absent value keeps "no answer" distinct from an empty string.
    EXPECT_FALSE(
        java.CallStaticString(cls, "getDirectoryDCIM", {java.CurrentActivity()}).has_value());
    bool ran = false;
    java.RunOnUiThread({}, [&] { ran = true; });
    EXPECT_FALSE(ran);
}

// The host simulator answers the plugin's call table as the Java stand-in of the plugin does.
class SimulatedHost final : public stage::testing::HostUnderTest {
  public:
    // The settings use the suite's own constants, so the simulator's answers equal the values the
    // shared tests compare with.
    explicit SimulatedHost(stage::Engine& engine)
        : host_(std::make_shared<HostSimulator>(
              engine, HostSettings{"com.example.reel", stage::testing::kVideoFolder,
                                   stage::testing::kDefaultMusicPath, stage::testing::kBannerId,
                                   stage::testing::kInterstitialId})) {}
    stage::JavaInterop& java() override { return *host_; }
    // Returns only the calls made since the previous take. The host's list is never cleared;
    // taken_ marks the position instead: with 5 calls recorded and taken_ at 3, entries 3 and 4
    // are returned and taken_ becomes 5. Calls still pending on the UI thread are missed unless
    // WaitForUiThread comes first.
    std::vector<std::string> TakeCalls() override {
        std::vector<HostCall> all = host_->calls();
        std::vector<std::string> taken;
        for (std::size_t i = taken_; i < all.size(); ++i)
            taken.push_back(all[i].Describe() + (all[i].onUiThread ? " [ui]" : ""));
        taken_ = all.size();
        return taken;
    }
    void WaitForUiThread() override { host_->WaitForUiThread(); }

  private:
    std::shared_ptr<HostSimulator> host_;
    std::size_t taken_ = 0;
};

using stage::testing::HostCallTable;
INSTANTIATE_TEST_SUITE_P(
    HostSimulator, HostCallTable,
    ::testing::Values(stage::testing::HostBackend{
        "HostSimulator",
        [](stage::Engine& engine) -> std::unique_ptr<stage::testing::HostUnderTest> {
            // Each invocation builds a new simulator on the engine passed in, so its recorded
            // calls and taken_ start from zero.
            return std::make_unique<SimulatedHost>(engine);
        }}),
    stage::testing::HostBackendName);

}  // namespace
}  // namespace pulsereel
