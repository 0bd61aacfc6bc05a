/*
 * Answers Java calls made through the interop interface from a fixed method table and a few
 * settings. Each plugin call takes the same path: Check compares it with the table and throws on a
 * mismatch, Record stores it and runs the reactions registered for that name, and then the entry
 * point returns its result. Runnables and toasts take another path, through a queue that UiLoop
 * empties on its own thread. Two locks keep these apart: mutex_ guards the calls, toasts and
 * reactions, and uiMutex_ guards the queue and its flags.
 */
#include "player/host/host_simulator.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace pulsereel {
namespace {
// Each thread has its own copy, and UiLoop sets only its own to true, so Record can tell where a
// call came from without being told.
thread_local bool on_ui_thread = false;
}

std::string HostCall::Describe() const {
    return method + "(" + stage::DescribeJavaArguments(arguments) + ")";
}

// Members are initialised in the order the class declares them, so settings_ is ready when
// pluginClass_ reads the application id from it.
HostSimulator::HostSimulator(stage::Engine& engine, HostSettings settings)
    : engine_(engine),
      settings_(std::move(settings)),
      activity_(std::make_shared<int>(1), "activity"),
      pluginClass_(std::make_shared<int>(2), "class " + settings_.applicationId + ".AndroidPlugin"),
      plugin_(std::make_shared<int>(3), "plugin instance") {
    // Started in the body, once every other member exists, because UiLoop uses the queue, the
    // mutex and the condition variables at once.
    uiThread_ = std::thread([this] { UiLoop(); });
}

// Runnables still queued are run before the thread ends, since UiLoop returns only on an empty
// queue. They may therefore still use the simulator while join waits.
HostSimulator::~HostSimulator() {
    {
        // Setting the flag under the lock keeps it from falling between UiLoop's test of its
        // condition and its sleep, where the wake-up would be lost and join would hang.
        std::lock_guard lock(uiMutex_);
        stopping_ = true;
    }
    uiWake_.notify_all();
    uiThread_.join();
}

// The plugin's methods: what the host app offers, with the argument shapes of its Java
// signatures.
const std::map<std::string, HostSimulator::Method>& HostSimulator::PluginMethods() {
    // Built once, on first use, and never changed, so both threads can read it without a lock and
    // the reference Check returns stays valid.
    static const std::map<std::string, Method> methods = {
        {"instance", {true, Shape::None, Result::Object}},
        {"setContext", {true, Shape::Activity, Result::Void}},
        {"setTestMode", {true, Shape::Activity, Result::Void}},
        {"POPVideoStart", {true, Shape::Activity, Result::Void}},
        {"LuanchApp", {true, Shape::Activity, Result::Void}},
        {"CallHome", {true, Shape::Activity, Result::Void}},
        {"getBanner", {true, Shape::Activity, Result::Text}},
        {"getInter", {true, Shape::Activity, Result::Text}},
        {"GoBack", {true, Shape::Activity, Result::Void}},
        {"ChoosePhotos", {true, Shape::Activity, Result::Void}},
        {"ArrangePhotos", {true, Shape::Activity, Result::Void}},
        {"ChooseMusic", {true, Shape::Activity, Result::Void}},
        {"GetDefaultMusicPath", {true, Shape::Activity, Result::Text}},
        {"ShowMotionEffect", {true, Shape::Activity, Result::Void}},
        {"ShowNoEditableText", {true, Shape::Activity, Result::Void}},
        {"SetTextData", {true, Shape::ActivityText, Result::Void}},
        {"CallParticleStore", {true, Shape::Activity, Result::Void}},
        {"GotoLauncherActivity", {true, Shape::Activity, Result::Void}},
        {"getDirectoryDCIM", {true, Shape::Activity, Result::Text}},
        {"videoComplete", {true, Shape::Text, Result::Void}},
        {"playerscreen", {false, Shape::TextArray, Result::Void}},
    };
    return methods;
}

// Both the number and the types of the arguments must fit. For ActivityText, an activity and "Hi"
// match, while "Hi" alone has size 1 and does not. A null activity does not count as an activity.
bool HostSimulator::Matches(Shape shape, const stage::JavaArguments& a) {
    auto isActivity = [](const stage::JavaArgument& x) {
        auto* o = std::get_if<stage::JavaObject>(&x);
        return o && !o->IsNull();
    };
    auto isText = [](const stage::JavaArgument& x) {
        return std::holds_alternative<std::string>(x);
    };
    switch (shape) {
        case Shape::None:
            return a.empty();
        case Shape::Activity:
            return a.size() == 1 && isActivity(a[0]);
        case Shape::Text:
            return a.size() == 1 && isText(a[0]);
        case Shape::ActivityText:
            return a.size() == 2 && isActivity(a[0]) && isText(a[1]);
        case Shape::TextArray:
            return a.size() == 1 && std::holds_alternative<std::vector<std::string>>(a[0]);
    }
    return false;
}

// Throws before anything is recorded, so calls() holds only calls that passed. A known name still
// fails if it is called the wrong way: "playerscreen" is an instance method, so CallStaticVoid
// gets NoSuchMethodError for it.
const HostSimulator::Method& HostSimulator::Check(const std::string& method, bool isStatic,
                                                  Result result,
                                                  const stage::JavaArguments& arguments,
                                                  const stage::JavaObject& target) const {
    auto found = PluginMethods().find(method);
    std::string signature = method + "(" + stage::DescribeJavaArguments(arguments) + ")";
    if (found == PluginMethods().end() || found->second.isStatic != isStatic ||
        found->second.result != result || !Matches(found->second.shape, arguments)) {
        throw stage::JavaException("java.lang.NoSuchMethodError: " + pluginClassName() + "." +
                                   signature);
    }
    // A static method must be called on the class handle and an instance method on the object that
    // "instance" returned; swapping the two fails here.
    bool targetOk = isStatic ? target.SameAs(pluginClass_) : target.SameAs(plugin_);
    if (!targetOk) {
        throw stage::JavaException(
            "java.lang.NullPointerException: " + signature + " on " +
            (target.IsNull() ? std::string("a null reference") : target.description()));
    }
    return found->second;
}

void HostSimulator::Record(const std::string& method, const stage::JavaArguments& arguments) {
    HostCall call{method, arguments, on_ui_thread};
    std::vector<std::function<void(const HostCall&)>> reactions;
    {
        // The reactions are copied under the lock and run after it is released, because a reaction
        // may call OnCall or calls(), which take the same non-recursive mutex. One added meanwhile
        // first runs at the next call.
        std::lock_guard lock(mutex_);
        calls_.push_back(call);
        if (auto found = reactions_.find(method); found != reactions_.end())
            reactions = found->second;
    }
    for (auto& reaction : reactions) reaction(call);
}

stage::JavaObject HostSimulator::FindClass(const std::string& className) {
    if (className != pluginClassName())
        throw stage::JavaException("java.lang.ClassNotFoundException: " + className);
    return pluginClass_;
}

stage::JavaObject HostSimulator::CallStaticObject(const stage::JavaObject& javaClass,
                                                  const std::string& method,
                                                  const stage::JavaArguments& arguments) {
    Check(method, true, Result::Object, arguments, javaClass);
    Record(method, arguments);
    // "instance" is the only table entry with an Object result, so no other name gets this far.
    return plugin_;
}

void HostSimulator::CallStaticVoid(const stage::JavaObject& javaClass, const std::string& method,
                                   const stage::JavaArguments& arguments) {
    Check(method, true, Result::Void, arguments, javaClass);
    Record(method, arguments);
}

std::optional<std::string> HostSimulator::CallStaticString(const stage::JavaObject& javaClass,
                                                           const std::string& method,
                                                           const stage::JavaArguments& arguments) {
    Check(method, true, Result::Text, arguments, javaClass);
    Record(method, arguments);
    if (method == "getDirectoryDCIM") return settings_.videoFolder;
    if (method == "GetDefaultMusicPath") return settings_.defaultMusicPath;
    if (method == "getBanner") return settings_.bannerId;
    if (method == "getInter") return settings_.interstitialId;
    // The four Text entries of the table are answered above; a new one needs its own line there,
    // or its caller gets no value.
    return std::nullopt;
}

void HostSimulator::CallVoid(const stage::JavaObject& object, const std::string& method,
                             const stage::JavaArguments& arguments) {
    Check(method, false, Result::Void, arguments, object);
    Record(method, arguments);
}

void HostSimulator::RunOnUiThread(const stage::JavaObject& activity,
                                  std::function<void()> runnable) {
    if (!activity.SameAs(activity_))
        throw stage::JavaException("java.lang.NullPointerException: runOnUiThread on " +
                                   (activity.IsNull() ? "null" : activity.description()));
    {
        std::lock_guard lock(uiMutex_);
        uiQueue_.push_back(std::move(runnable));
    }
    uiWake_.notify_one();
}

void HostSimulator::ShowToast(const stage::JavaObject& activity, const std::string& text,
                              int duration) {
    // The toast is listed only once the UI thread has run this, so call WaitForUiThread before
    // reading toasts(). The text is captured by value because the caller's string may be gone by
    // then.
    RunOnUiThread(activity, [this, text] {
        std::lock_guard lock(mutex_);
        toasts_.push_back(text);
    });
}

void HostSimulator::UiLoop() {
    on_ui_thread = true;
    for (;;) {
        std::function<void()> runnable;
        {
            std::unique_lock lock(uiMutex_);
            // Testing the queue as well as the flag means a runnable posted before the thread
            // began waiting is still seen.
            uiWake_.wait(lock, [this] { return stopping_ || !uiQueue_.empty(); });
            if (uiQueue_.empty()) return;  // stopping, with nothing left to run
            runnable = std::move(uiQueue_.front());
            uiQueue_.pop_front();
            // Set under the same lock as the pop, so WaitForUiThread cannot find the queue empty
            // while the runnable taken from it has yet to run.
            uiBusy_ = true;
        }
        try {
            // Runs without uiMutex_ held, so a runnable can post further ones.
            runnable();
        } catch (const std::exception& e) {
            // An exception on the Android UI thread would end the app; here it is reported.
            stage::Log::Error(std::string("host simulator: a UI-thread runnable failed: ") +
                              e.what());
        }
        {
            std::lock_guard lock(uiMutex_);
            uiBusy_ = false;
        }
        uiIdle_.notify_all();
    }
}

// Must not be called from a runnable: uiBusy_ stays true until that runnable returns, so the wait
// would never end.
void HostSimulator::WaitForUiThread() {
    std::unique_lock lock(uiMutex_);
    uiIdle_.wait(lock, [this] { return uiQueue_.empty() && !uiBusy_; });
}

// Reactions to one method add up and run in the order they were registered. The name is not
// compared with the table, so a misspelled one is accepted and never fires.
void HostSimulator::OnCall(std::string method, std::function<void(const HostCall&)> reaction) {
    std::lock_guard lock(mutex_);
    reactions_[std::move(method)].push_back(std::move(reaction));
}

void HostSimulator::SendHostMessage(const std::string& objectName, const std::string& operation) {
    engine_.PostHostMessage(objectName, operation);
}

void HostSimulator::SendHostMessage(const std::string& objectName, const std::string& operation,
                                    const std::string& text) {
    engine_.PostHostMessage(objectName, operation, text);
}

// Returns a copy, so the caller can go through it while the UI thread adds more calls.
std::vector<HostCall> HostSimulator::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

// Keeps the order in which the calls were recorded; a name that was never called gives an empty
// list.
std::vector<HostCall> HostSimulator::CallsNamed(const std::string& method) const {
    std::lock_guard lock(mutex_);
    std::vector<HostCall> named;
    for (auto& c : calls_)
        if (c.method == method) named.push_back(c);
    return named;
}

std::size_t HostSimulator::toastCount() const {
    std::lock_guard lock(mutex_);
    return toasts_.size();
}

std::vector<std::string> HostSimulator::toasts() const {
    std::lock_guard lock(mutex_);
    return toasts_;
}

}  // namespace pulsereel
