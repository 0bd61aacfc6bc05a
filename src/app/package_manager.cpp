/*
 * Carries calls from the C++ side to the app's Java plugin and keeps the references those calls
 * need. On Android SetContex has to run first, since each variant uses whatever the class-wide
 * references hold at that moment. A variant leaves early off Android, copies the references under
 * the lock and makes its Java call once the lock is free. The ad handler joins the same path
 * through a hook installed when the first bridge wakes.
 */
#include "src/app/package_manager.h"

#include "engine/platform/application.h"
#include "src/ads/google_ad_handlers.h"

STAGE_REGISTER(PackageManager) {}

void PackageManager::Awake() {
    if (instance) {
        // Return straight after this: the component goes with its object, and the first bridge's
        // hook must stay as it is.
        stage::Engine::DestroyImmediate(gameObject());
        return;
    }
    instance = *this;
    gameObject().DontDestroyOnLoad();
    // The ad handler asks the host for its test unit ids through the bridge of the moment.
    GoogleADHandlers::askHost = [](const std::string& call) -> std::optional<std::string> {
        // Looked up on each call rather than captured, so the hook holds no pointer to a destroyed
        // bridge. With no bridge the answer is none, the same as off Android.
        PackageManager* bridge = instance.Get();
        if (!bridge) return std::nullopt;
        return bridge->CallStaticAndroidMethodwithContext(call);
    };
}

PackageManager::References PackageManager::Snapshot() {
    std::lock_guard lock(referencesMutex_);
    // The copy is made before the lock is released, so a caller gets three references from one
    // moment.
    return references_;
}

// Each getter takes its own snapshot, so two getters in a row can straddle a refresh.
stage::JavaObject PackageManager::pluginInstance() {
    return Snapshot().pluginInstance;
}
stage::JavaObject PackageManager::pluginClass() {
    return Snapshot().pluginClass;
}
stage::JavaObject PackageManager::activity() {
    return Snapshot().activityContext;
}

void PackageManager::SetContex() {
    if (!stage::Application::isAndroid()) return;
    stage::JavaInterop& java = stage::JavaInterop::Current();
    References fresh;
    fresh.activityContext = java.CurrentActivity();
    // The plugin class must sit in the package named by the application identifier:
    // com.example.app gives com.example.app.AndroidPlugin.
    fresh.pluginClass = java.FindClass(stage::Application::identifier() + ".AndroidPlugin");
    {
        // Stored before the plugin is asked for its instance, so if that call throws, the new
        // activity and class stay beside the old instance.
        std::lock_guard lock(referencesMutex_);
        references_.activityContext = fresh.activityContext;
        references_.pluginClass = fresh.pluginClass;
    }
    // Made without the lock, which is not recursive: a slow call would hold up the UI thread's
    // snapshot, and one that came back into Snapshot on this thread would deadlock.
    stage::JavaObject plugin = java.CallStaticObject(fresh.pluginClass, "instance", {});
    {
        std::lock_guard lock(referencesMutex_);
        references_.pluginInstance = plugin;
    }
    java.CallStaticVoid(fresh.pluginClass, "setContext", {fresh.activityContext});
}

void PackageManager::CallStaticAndroidMethod(const std::string& methodName) {
    if (!stage::Application::isAndroid()) return;
    References r = Snapshot();
    stage::JavaInterop::Current().CallStaticVoid(r.pluginClass, methodName, {r.activityContext});
}

// Sends the text alone; the one-argument overload sends the activity instead, so the Java
// signatures differ.
void PackageManager::CallStaticAndroidMethod(const std::string& methodName,
                                             const std::string& data) {
    if (!stage::Application::isAndroid()) return;
    References r = Snapshot();
    stage::JavaInterop::Current().CallStaticVoid(r.pluginClass, methodName, {data});
}

void PackageManager::CallStaticAndroidMethodWithDataContext(const std::string& methodName,
                                                            const std::string& data) {
    if (!stage::Application::isAndroid()) return;
    References r = Snapshot();
    stage::JavaInterop::Current().CallStaticVoid(r.pluginClass, methodName,
                                                 {r.activityContext, data});
}

void PackageManager::CallAndroidMethodWithoutContextData(const std::string& methodName,
                                                         const std::vector<std::string>& data) {
    if (!stage::Application::isAndroid()) return;
    References r = Snapshot();
    // Goes to the plugin object, not its class, so it depends on SetContex having got as far as
    // storing the instance.
    stage::JavaInterop::Current().CallVoid(r.pluginInstance, methodName, {data});
}

void PackageManager::CallByRunOnUiThreadStaticWithContext(const std::string& methodName) {
    if (!stage::Application::isAndroid()) return;
    stage::JavaInterop& java = stage::JavaInterop::Current();
    // The method name is captured by value because the caller's string may be gone when the
    // runnable runs. Snapshot is static, so the bridge itself is not captured.
    java.RunOnUiThread(Snapshot().activityContext, [&java, methodName] {
        // Read when the runnable runs, not when it was posted.
        References r = Snapshot();
        java.CallStaticVoid(r.pluginClass, methodName, {r.activityContext});
    });
}

std::optional<std::string> PackageManager::CallStaticAndroidMethodwithContext(
    const std::string& methodName) {
    if (!stage::Application::isAndroid()) return std::nullopt;
    References r = Snapshot();
    return stage::JavaInterop::Current().CallStaticString(r.pluginClass, methodName,
                                                          {r.activityContext});
}
