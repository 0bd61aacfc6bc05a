/*
 * Checks that calls made by method name through JavaInterop reach a plugin in the form it expects,
 * on each host backend the suite is instantiated with. SetUp builds the engine and the host, then
 * fetches the class, activity and plugin object that the tests pass to their calls. The plugin's
 * calls are recorded as text, and TakeCalls hands over those made since it was last asked, so each
 * check must take its own before the next begins. One test walks a table of valid calls; the other
 * makes malformed ones, which must throw and leave no record.
 */
#include "tests/engine/platform/host_call_table.h"

#include <gmock/gmock.h>

#include "engine/core/stage.h"

namespace stage::testing {

void HostCallTable::SetUp() {
    engine = std::make_unique<Engine>(std::make_unique<FixedClock>(1.0 / 30), EngineOptions{1});
    // The backend is built on the engine, so the engine has to exist first and is released last.
    host = GetParam().make(*engine);
    JavaInterop& java = host->java();
    pluginClass = java.FindClass(kPluginClass);
    activity = java.CurrentActivity();
    // A fatal failure in SetUp skips the test body, so the tests can rely on these objects being
    // there.
    ASSERT_FALSE(activity.IsNull());
    plugin = java.CallStaticObject(pluginClass, "instance", {});
    ASSERT_FALSE(plugin.IsNull());
    java.CallStaticVoid(pluginClass, "setContext", {activity});
    // Taking the two opening calls here also empties the record, so a test's first check sees just
    // its own call.
    ASSERT_THAT(host->TakeCalls(), ::testing::ElementsAre("instance()", "setContext(activity)"));
}

void HostCallTable::TearDown() {
    // Work queued for the UI thread uses this fixture's references, so it must finish before they
    // are cleared. The host may be null, since TearDown also runs after a SetUp that failed.
    if (host) host->WaitForUiThread();
    // The Java references go before the host they came from.
    plugin = pluginClass = activity = {};
    host.reset();
    engine.reset();
}

std::string HostBackendName(const ::testing::TestParamInfo<HostBackend>& info) {
    // GoogleTest makes this part of the test's name, so a backend's name must be unique and hold
    // only letters, digits and underscores.
    return info.param.name;
}

namespace {

// How the app makes a call (the variants of its host bridge).
enum class Variant { StaticVoid, StaticText, Instance, UiThread };
// The argument shapes the table needs; the test's switch turns each into actual values.
enum class Arguments { Activity, Text, ActivityText, TextArray };

struct Call {
    const char* method;
    Variant variant;
    Arguments arguments;
    const char* recorded;       // what the plugin saw
    const char* returned = "";  // for StaticText
};

// Every call of the host bridge but "instance" and "setContext", which SetUp makes.
const std::vector<Call>& Table() {
    // Methods are found by name, so the spelling here must be the plugin's own. The "[ui]" ending
    // appears just on the UiThread rows, so a call made on the wrong thread fails its comparison.
    // The getBanner row, for example, becomes CallStaticString with the activity, must return
    // kBannerId and must leave "getBanner(activity)" in the record.
    static const std::vector<Call> table = {
        {"setTestMode", Variant::StaticVoid, Arguments::Activity, "setTestMode(activity)"},
        {"POPVideoStart", Variant::UiThread, Arguments::Activity, "POPVideoStart(activity) [ui]"},
        {"LuanchApp", Variant::UiThread, Arguments::Activity, "LuanchApp(activity) [ui]"},
        {"CallHome", Variant::StaticVoid, Arguments::Activity, "CallHome(activity)"},
        {"getBanner", Variant::StaticText, Arguments::Activity, "getBanner(activity)", kBannerId},
        {"getInter", Variant::StaticText, Arguments::Activity, "getInter(activity)",
         kInterstitialId},
        {"GoBack", Variant::StaticVoid, Arguments::Activity, "GoBack(activity)"},
        {"ChoosePhotos", Variant::StaticVoid, Arguments::Activity, "ChoosePhotos(activity)"},
        {"ArrangePhotos", Variant::StaticVoid, Arguments::Activity, "ArrangePhotos(activity)"},
        {"ChooseMusic", Variant::StaticVoid, Arguments::Activity, "ChooseMusic(activity)"},
        {"GetDefaultMusicPath", Variant::StaticText, Arguments::Activity,
         "GetDefaultMusicPath(activity)", kDefaultMusicPath},
        {"ShowMotionEffect", Variant::StaticVoid, Arguments::Activity,
         "ShowMotionEffect(activity)"},
        {"ShowNoEditableText", Variant::StaticVoid, Arguments::Activity,
         "ShowNoEditableText(activity)"},
        {"SetTextData", Variant::StaticVoid, Arguments::ActivityText,
         "SetTextData(activity, \"Happy birthday\")"},
        {"CallParticleStore", Variant::UiThread, Arguments::Activity,
         "CallParticleStore(activity) [ui]"},
        {"GotoLauncherActivity", Variant::UiThread, Arguments::Activity,
         "GotoLauncherActivity(activity) [ui]"},
        {"getDirectoryDCIM", Variant::StaticText, Arguments::Activity, "getDirectoryDCIM(activity)",
         kVideoFolder},
        {"videoComplete", Variant::StaticVoid, Arguments::Text,
         "videoComplete(\"/sdcard/DCIM/Reels/Pulsereel_1.mp4\")"},
        {"playerscreen", Variant::Instance, Arguments::TextArray,
         "playerscreen([\"/sdcard/DCIM/Reels/Pulsereel_1.mp4\"])"},
    };
    return table;
}

}  // namespace

TEST_P(HostCallTable, EveryCallReachesThePluginWithTheArgumentsOfItsSignature) {
    JavaInterop& java = host->java();
    const std::string video = "/sdcard/DCIM/Reels/Pulsereel_1.mp4";
    for (const Call& call : Table()) {
        SCOPED_TRACE(call.method);
        JavaArguments arguments;
        switch (call.arguments) {
            case Arguments::Activity:
                arguments = {activity};
                break;
            case Arguments::Text:
                arguments = {video};
                break;
            case Arguments::ActivityText:
                arguments = {activity, std::string("Happy birthday")};
                break;
            case Arguments::TextArray:
                // One argument that is an array of one string, recorded with brackets as
                // playerscreen(["..."]); the plain text of videoComplete is recorded without them.
                arguments = {std::vector<std::string>{video}};
                break;
        }
        switch (call.variant) {
            case Variant::StaticVoid:
                java.CallStaticVoid(pluginClass, call.method, arguments);
                break;
            case Variant::StaticText:
                EXPECT_EQ(java.CallStaticString(pluginClass, call.method, arguments),
                          call.returned);
                break;
            case Variant::Instance:
                // The one variant that goes to the plugin object from "instance" instead of to the
                // class.
                java.CallVoid(plugin, call.method, arguments);
                break;
            case Variant::UiThread:
                // The row and its arguments are copied into the task, while the interop and the
                // fixture are used by reference and must outlive it.
                java.RunOnUiThread(activity, [&java, this, call, arguments] {
                    java.CallStaticVoid(pluginClass, call.method, arguments);
                });
                // Without this wait the record could be read before the task has run.
                host->WaitForUiThread();
                break;
        }
        // Exactly one entry may be there, so a call made twice or an extra one fails at its own
        // row.
        EXPECT_THAT(host->TakeCalls(), ::testing::ElementsAre(call.recorded));
    }
}

// Most cases take a valid row of the table and change one thing: the argument types, their order
// or number, the kind of call, or the target. The return type counts too, so getDirectoryDCIM
// called as void must fail although its name and argument are right.
TEST_P(HostCallTable, CallsThePluginDoesNotHaveFailAsJavaCallsWouldAndAreNotMade) {
    JavaInterop& java = host->java();
    struct Bad {
        const char* what;
        std::function<void()> call;
    } cases[] = {
        {"an unknown method",
         [&] { java.CallStaticVoid(pluginClass, "SelfDestruct", {activity}); }},
        {"the path where an array belongs",
         [&] { java.CallVoid(plugin, "playerscreen", {std::string("/a.mp4")}); }},
        {"the activity with the path of videoComplete",
         [&] {
             // videoComplete takes the path alone, so the extra activity matches no method.
             java.CallStaticVoid(pluginClass, "videoComplete", {activity, std::string("/a.mp4")});
         }},
        {"text and activity swapped",
         [&] {
             java.CallStaticVoid(pluginClass, "SetTextData", {std::string("t"), activity});
         }},
        {"an instance method called statically",
         [&] {
             // The array is what playerscreen takes; only the call through the class is wrong.
             java.CallStaticVoid(pluginClass, "playerscreen", {std::vector<std::string>{"x"}});
         }},
        {"a text call as a void call",
         [&] { java.CallStaticVoid(pluginClass, "getDirectoryDCIM", {activity}); }},
        {"a void call as a text call",
         [&] { java.CallStaticString(pluginClass, "CallHome", {activity}); }},
        {"a null activity", [&] { java.CallStaticVoid(pluginClass, "CallHome", {JavaObject{}}); }},
        {"a call on no class", [&] { java.CallStaticVoid({}, "CallHome", {activity}); }},
        {"an instance call on nothing",
         [&] { java.CallVoid({}, "playerscreen", {std::vector<std::string>{"x"}}); }},
        {"another class", [&] { java.FindClass("com.other.AndroidPlugin"); }},
    };
    for (auto& c : cases) EXPECT_THROW(c.call(), JavaException) << c.what;
    // Checked once after all the cases: a call that reached the plugin and threw afterwards would
    // still show here.
    EXPECT_THAT(host->TakeCalls(), ::testing::IsEmpty()) << "failed calls are not made";
    // A valid call after the failures shows that no earlier exception lingers to spoil later ones.
    java.CallStaticVoid(pluginClass, "CallHome", {activity});
    EXPECT_THAT(host->TakeCalls(), ::testing::ElementsAre("CallHome(activity)"))
        << "the plugin still answers";
}

}  // namespace stage::testing
