// The JNI backend in a real Java VM, beyond the call table: texts of every script, Java
// exceptions, threads the VM does not know, host messages from Java threads, and toasts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "engine/core/stage.h"
#include "tests/engine/platform/jni/java_test_host.h"

namespace stage::testing {
namespace {

// Keeps what it receives in order of arrival, so that a test can compare content and order
// together.
class Receiver : public Component {
    STAGE_COMPONENT(Receiver, Component)

  public:
    std::vector<std::string> got;
    void LoadPreviewAndroidScreen() { got.push_back("go-ahead"); }
    void ChangeText(const std::string& text) { got.push_back("text " + text); }
};

// Host messages name their operation by these strings, so they must match the ones the tests send.
STAGE_REGISTER(Receiver) {
    type.Operation("LoadPreviewAndroidScreen", &Receiver::LoadPreviewAndroidScreen);
    type.Operation("ChangeText", &Receiver::ChangeText);
}

// An emoji, Arabic, a 4-byte character outside the emoji blocks (G clef), and Chinese.
const std::string kWorldText =
    "Joyeux \xF0\x9F\x8E\xAC \xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 "
    "\xF0\x9D\x84\x9E \xE4\xBD\xA0\xE5\xA5\xBD";
// The bytes F0 9F 8E AC are the one code point U+1F3AC, which Java stores as the two chars D83C
// DFAC. Listing code points rather than chars shows that Java joined the pair.
const std::string kWorldCodePoints =
    "U+004A U+006F U+0079 U+0065 U+0075 U+0078 U+0020 U+1F3AC U+0020 U+0645 U+0631 U+062D "
    "U+0628 U+0627 U+0020 U+1D11E U+0020 U+4F60 U+597D";

// GetEnv leaves the pointer null on a thread the VM does not know. The tests run on the thread
// that created the VM, which is attached.
JNIEnv* MainThreadEnv() {
    void* env = nullptr;
    TestJavaVm()->GetEnv(&env, JNI_VERSION_1_6);
    return static_cast<JNIEnv*>(env);
}

class JniInteropTest : public ::testing::Test {
  protected:
    JniInteropTest()
        : engine(std::make_unique<FixedClock>(1.0 / 30), EngineOptions{1}),
          host(std::make_unique<JavaHost>(engine)),
          java(host->java()),
          pluginClass(java.FindClass(kPluginClass)),
          activity(java.CurrentActivity()) {}

    // The order of these members matters. The host is built over the engine, and `java` refers
    // into the host; in the reverse order of destruction the two Java objects go first, then the
    // host, then the engine.
    LogCapture log;
    Engine engine;
    std::unique_ptr<JavaHost> host;
    JavaInterop& java;
    JavaObject pluginClass;
    JavaObject activity;
};

TEST_F(JniInteropTest, TextsOfEveryScriptCrossBothWaysUnchanged) {
    EXPECT_EQ(host->ControlText("codePoints", {kWorldText}), kWorldCodePoints)
        << "Java sees each character, not modified UTF-8's surrogate bytes";

    java.CallStaticVoid(pluginClass, "SetTextData", {activity, kWorldText});
    // The explicit length keeps the NUL and the "b" after it; built from the literal alone, the
    // string would end at "a".
    const std::string withNul("a\0b", 3);
    java.CallStaticVoid(pluginClass, "videoComplete", {withNul});
    JavaObject plugin = java.CallStaticObject(pluginClass, "instance", {});
    java.CallVoid(plugin, "playerscreen", {std::vector<std::string>{kWorldText, ""}});
    EXPECT_THAT(host->TakeCalls(),
                ::testing::ElementsAre("SetTextData(activity, \"" + kWorldText + "\")",
                                       "videoComplete(\"" + withNul + "\")", "instance()",
                                       "playerscreen([\"" + kWorldText + "\", \"\"])"));

    const std::string folder =
        "/sdcard/DCIM/\xF0\x9F\x8E\xAC \xD9\x81\xD9\x8A\xD8\xAF\xD9\x8A\xD9\x88";
    // Same order as in JavaHost's constructor: the video folder first, then the music path. The ad
    // ids do not matter here.
    host->Control("reset", {folder, kWorldText, "", ""});
    EXPECT_EQ(java.CallStaticString(pluginClass, "getDirectoryDCIM", {activity}), folder);
    EXPECT_EQ(java.CallStaticString(pluginClass, "GetDefaultMusicPath", {activity}), kWorldText);
}

// C0 80 is how modified UTF-8, JNI's own string form, writes a NUL, but it is not valid UTF-8. The
// empty call list shows that the plugin was never reached.
TEST_F(JniInteropTest, ATextThatIsNotUtf8IsRefusedBeforeTheCall) {
    EXPECT_THROW(
        java.CallStaticVoid(pluginClass, "SetTextData", {activity, std::string("\xC0\x80")}),
        JavaException);
    EXPECT_THAT(host->TakeCalls(), ::testing::IsEmpty());
}

TEST_F(JniInteropTest, AJavaExceptionBecomesAFailureWithItsMessageAndTheNextCallWorks) {
    host->Control("failNextCall", {"disk full \xF0\x9F\x92\xBE"});
    try {
        java.CallStaticVoid(pluginClass, "CallHome", {activity});
        ADD_FAILURE() << "the Java exception did not come through";
    } catch (const JavaException& e) {
        EXPECT_STREQ(e.what(), "java.lang.IllegalStateException: disk full \xF0\x9F\x92\xBE");
    }
    // An exception left pending would spoil the next JNI call, so both the flag and a real call
    // are checked.
    EXPECT_FALSE(MainThreadEnv()->ExceptionCheck()) << "no exception is left pending";
    EXPECT_EQ(java.CallStaticString(pluginClass, "getDirectoryDCIM", {activity}), kVideoFolder);

    // On the UI thread, where nobody waits for the call, the failure is logged.
    host->Control("failNextCall", {"no network"});
    // Two runnables are posted and only the first is set to fail; the second shows that the UI
    // thread goes on after a failure. `call` is captured by value because the loop may have moved
    // on when the runnable runs.
    for (const char* call : {"POPVideoStart", "LuanchApp"})
        java.RunOnUiThread(activity,
                           [this, call] { java.CallStaticVoid(pluginClass, call, {activity}); });
    host->WaitForUiThread();
    EXPECT_TRUE(log.Contains(LogLevel::Error,
                             "JNI: a UI-thread runnable failed: "
                             "java.lang.IllegalStateException: no network"))
        << log.Text();
    // The two calls made to fail, CallHome and POPVideoStart, are missing from the record: the
    // plugin notes only the calls that went through.
    EXPECT_THAT(host->TakeCalls(),
                ::testing::ElementsAre("getDirectoryDCIM(activity)", "LuanchApp(activity) [ui]"));
}

TEST_F(JniInteropTest, AThreadTheVmDoesNotKnowIsAttachedForItsCallsAndDetachedAfter) {
    JavaVM* vm = TestJavaVm();
    // The flags start as true and are expected to be false, so a step the thread did not reach
    // cannot pass unnoticed.
    bool knownBefore = true, knownAfter = true, systemLoaderSeesThePlugin = true;
    std::optional<std::string> folder;
    std::string failure;
    std::thread native([&] {
        void* env = nullptr;
        knownBefore = vm->GetEnv(&env, JNI_VERSION_1_6) == JNI_OK;
        // An exception that leaves a std::thread's function ends the process, so its text is
        // carried out in `failure` and checked after the join.
        try {
            // The class comes through the app's class loader, as on a device.
            JavaObject cls = java.FindClass(kPluginClass);
            java.CallStaticVoid(cls, "CallHome", {java.CurrentActivity()});
            // `activity` was obtained on the main thread, so this also covers a Java object used
            // on a thread other than the one that got it.
            folder = java.CallStaticString(cls, "getDirectoryDCIM", {activity});
        } catch (const std::exception& e) {
            failure = e.what();
        }
        knownAfter = vm->GetEnv(&env, JNI_VERSION_1_6) == JNI_OK;

        // What the app's loader is for: the system loader of an attached thread cannot see it.
        JNIEnv* attached = nullptr;
        // The backend has detached the thread by now, so the test attaches it itself. With no Java
        // code on the stack, FindClass asks the system loader; the null it returns turns into
        // false.
        vm->AttachCurrentThread(reinterpret_cast<void**>(&attached), nullptr);
        systemLoaderSeesThePlugin = attached->FindClass("com/example/reel/AndroidPlugin");
        // The failed lookup leaves a Java exception pending, which must be cleared before the
        // thread detaches.
        attached->ExceptionClear();
        vm->DetachCurrentThread();
    });
    // After the join, the main thread can read what the other thread wrote without a lock.
    native.join();
    EXPECT_EQ(failure, "");
    EXPECT_FALSE(knownBefore);
    EXPECT_FALSE(knownAfter) << "detached after the call";
    EXPECT_FALSE(systemLoaderSeesThePlugin);
    EXPECT_EQ(folder, kVideoFolder);
    EXPECT_THAT(host->TakeCalls(),
                ::testing::ElementsAre("CallHome(activity)", "getDirectoryDCIM(activity)"));
}

TEST_F(JniInteropTest, HostMessagesFromJavaThreadsArriveInTheNextFrame) {
    auto& receiver = GameObject::Create("LaunchApp").AddComponent<Receiver>();
    // The host answers "POPVideoStart" with its go-ahead, from the UI thread the call ran on.
    host->Control("answer", {"POPVideoStart", "LaunchApp", "LoadPreviewAndroidScreen"});
    java.RunOnUiThread(activity,
                       [this] { java.CallStaticVoid(pluginClass, "POPVideoStart", {activity}); });
    // Waiting here puts the go-ahead in the inbox before the second message is sent, which fixes
    // the order expected after the frame.
    host->WaitForUiThread();
    host->Control("sendFromNewThread", {"LaunchApp", "ChangeText", kWorldText});
    EXPECT_TRUE(receiver.got.empty()) << "delivered by the engine's frame, not by the sender";
    engine.RunFrame();
    EXPECT_THAT(receiver.got, ::testing::ElementsAre("go-ahead", "text " + kWorldText));
}

TEST_F(JniInteropTest, AHostMessageWithoutABackendFailsInTheHostsThread) {
    // `java` refers to the backend that goes with this host, so it must not be used from here on;
    // the test works through `another` instead.
    host.reset();
    JavaHost another(engine);
    JavaObject cls = another.java().FindClass(kPluginClass);
    {
        // A second backend takes the messages while it lives; when it goes, nobody does.
        JniJavaInterop latest(engine, TestJavaVm(), TestActivity());
    }
    try {
        another.Control("sendFromNewThread", {"LaunchApp", "ChangeText", "lost?"});
        ADD_FAILURE() << "sent into nothing";
    } catch (const JavaException& e) {
        EXPECT_THAT(e.what(), ::testing::HasSubstr("java.lang.IllegalStateException: no engine "
                                                   "is running to receive the host message "
                                                   "LaunchApp.ChangeText"));
    }
    // Making a new backend takes over the messages again. No object called LaunchApp exists and no
    // frame runs, so this checks only that the message is accepted, not that it is delivered.
    JavaHost again(engine);
    EXPECT_NO_THROW(again.Control("sendFromNewThread", {"LaunchApp", "ChangeText", "found"}));
}

TEST_F(JniInteropTest, ToastsAreMadeAndShownOnTheUiThread) {
    java.ShowToast(activity, "Download failed \xE2\x9A\xA0", 0);
    host->WaitForUiThread();
    EXPECT_THAT(host->TakeCalls(),
                ::testing::ElementsAre("toast(\"Download failed \xE2\x9A\xA0\", 0) [ui]"));

    // With the device's class name on the desktop, the toast fails in the UI thread, logged.
    JavaHost device(engine, JniOptions{});
    device.java().ShowToast(device.java().CurrentActivity(), "x", 0);
    device.WaitForUiThread();
    EXPECT_TRUE(log.Contains(LogLevel::Error,
                             "java.lang.ClassNotFoundException: "
                             "android.widget.Toast"))
        << log.Text();
}

TEST_F(JniInteropTest, APostedRunnableRunsOnceAndAFailedPostReleasesItsWork) {
    // The work's captures go when it has run, and when posting it failed.
    auto runs = std::make_shared<int>(0);
    auto token = std::make_shared<int>(0);
    std::weak_ptr<int> watch = token;
    // After token.reset() the posted lambda holds the only owner of the token, so `watch` expires
    // exactly when the lambda is destroyed. `runs` stays shared with the test, which reads the
    // count.
    java.RunOnUiThread(activity, [runs, token] { ++*runs; });
    token.reset();
    host->WaitForUiThread();
    EXPECT_EQ(*runs, 1);
    EXPECT_TRUE(watch.expired()) << "released after it ran";

    JavaObject finished =
        java.CallStaticObject(java.FindClass("com.example.reel.HostActivity"), "finished", {});
    JavaObject plugin = java.CallStaticObject(pluginClass, "instance", {});
    // The three targets fail in different ways: the activity rejects the post, the plugin has no
    // such method, and an empty JavaObject stands for null.
    struct Bad {
        const char* what;
        JavaObject target;
        const char* error;
    } cases[] = {
        {"a finished activity", finished, "java.util.concurrent.RejectedExecutionException"},
        {"an object without runOnUiThread", plugin, "java.lang.NoSuchMethodError"},
        {"no activity", {}, "java.lang.NullPointerException"},
    };
    for (const Bad& c : cases) {
        auto work = std::make_shared<bool>(false);
        std::weak_ptr<bool> captured = work;
        try {
            java.RunOnUiThread(c.target, [work] { *work = true; });
            ADD_FAILURE() << c.what << ": posted";
        } catch (const JavaException& e) {
            EXPECT_THAT(e.what(), ::testing::StartsWith(c.error)) << c.what;
        }
        // A false flag shows that the work did not run. The test then drops its own owner, so a
        // lambda still held anywhere would keep `captured` alive.
        EXPECT_FALSE(*work) << c.what;
        work.reset();
        EXPECT_TRUE(captured.expired()) << c.what << ": the work is released, not leaked";
        EXPECT_FALSE(MainThreadEnv()->ExceptionCheck()) << c.what;
    }
    host->TakeCalls();
}

}  // namespace
}  // namespace stage::testing
