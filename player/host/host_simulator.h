// pulsereel — the host simulator: an in-process stand-in of the Android host app and its
// plugin class, for the desktop player and for tests.
//
// Installed as the Java interop backend, it answers the plugin's calls as the host app
// would: it knows the plugin class ("<application id>.AndroidPlugin"), checks every call
// against the plugin's method table (name, argument shapes, result), records it, answers the
// calls that return a text from its settings, runs UI-thread runnables on a thread of its own,
// and can answer calls with host messages into the core (for example the go-ahead after
// "POPVideoStart"). A call the plugin does not have, or with other arguments, fails as a Java
// call would: with a JavaException.
//
// Threads: calls come from the main thread and from its own UI thread; the record is locked.
// Host messages go through the engine's inbox, so they arrive in a later frame.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/platform/java_interop.h"

namespace stage {
class Engine;
}

namespace pulsereel {

struct HostCall {
    std::string method;
    stage::JavaArguments arguments;
    bool onUiThread = false;  // made from a runnable on the UI thread

    std::string Describe() const;
};

struct HostSettings {
    std::string applicationId = "com.pulsereel.app";
    std::string videoFolder;                                                // "getDirectoryDCIM"
    std::string defaultMusicPath;                                           // "GetDefaultMusicPath"
    std::string bannerId = "ca-app-pub-3940256099942544/6300978111";        // "getBanner"
    std::string interstitialId = "ca-app-pub-3940256099942544/1033173712";  // "getInter"
};

class HostSimulator final : public stage::JavaInterop {
  public:
    HostSimulator(stage::Engine& engine, HostSettings settings);
    ~HostSimulator() override;

    std::string pluginClassName() const { return settings_.applicationId + ".AndroidPlugin"; }
    const HostSettings& settings() const { return settings_; }

    // What the host does after a call: typically SendHostMessage. Runs on the calling thread
    // after the call is recorded.
    void OnCall(std::string method, std::function<void(const HostCall&)> reaction);
    // A host message into the core, delivered in the engine's next inbox phase.
    void SendHostMessage(const std::string& objectName, const std::string& operation);
    void SendHostMessage(const std::string& objectName, const std::string& operation,
                         const std::string& text);

    std::vector<HostCall> calls() const;
    std::vector<HostCall> CallsNamed(const std::string& method) const;
    std::size_t toastCount() const;
    std::vector<std::string> toasts() const;
    // Blocks until every runnable posted so far has run.
    void WaitForUiThread();

    // JavaInterop
    stage::JavaObject CurrentActivity() override { return activity_; }
    stage::JavaObject FindClass(const std::string& className) override;
    stage::JavaObject CallStaticObject(const stage::JavaObject& javaClass,
                                       const std::string& method,
                                       const stage::JavaArguments& arguments) override;
    void CallStaticVoid(const stage::JavaObject& javaClass, const std::string& method,
                        const stage::JavaArguments& arguments) override;
    std::optional<std::string> CallStaticString(const stage::JavaObject& javaClass,
                                                const std::string& method,
                                                const stage::JavaArguments& arguments) override;
    void CallVoid(const stage::JavaObject& object, const std::string& method,
                  const stage::JavaArguments& arguments) override;
    void RunOnUiThread(const stage::JavaObject& activity, std::function<void()> runnable) override;
    void ShowToast(const stage::JavaObject& activity, const std::string& text,
                   int duration) override;

  private:
    enum class Shape { None, Activity, Text, ActivityText, TextArray };
    enum class Result { Void, Object, Text };
    struct Method {
        bool isStatic;
        Shape shape;
        Result result;
    };
    static const std::map<std::string, Method>& PluginMethods();
    static bool Matches(Shape shape, const stage::JavaArguments& arguments);
    const Method& Check(const std::string& method, bool isStatic, Result result,
                        const stage::JavaArguments& arguments,
                        const stage::JavaObject& target) const;
    void Record(const std::string& method, const stage::JavaArguments& arguments);
    void UiLoop();

    stage::Engine& engine_;
    HostSettings settings_;
    stage::JavaObject activity_;
    stage::JavaObject pluginClass_;
    stage::JavaObject plugin_;

    mutable std::mutex mutex_;
    std::vector<HostCall> calls_;
    std::vector<std::string> toasts_;
    std::map<std::string, std::vector<std::function<void(const HostCall&)>>> reactions_;

    std::mutex uiMutex_;
    std::condition_variable uiWake_;
    std::condition_variable uiIdle_;
    std::deque<std::function<void()>> uiQueue_;
    bool uiBusy_ = false;
    bool stopping_ = false;
    std::thread uiThread_;
};

}  // namespace pulsereel
