// PackageManager — the app's bridge to the host app's plugin on Android.
//
// It is the only component that holds the plugin and calls it. Each call variant does
// nothing off Android (calls that return a text then return none). A failure on the Java
// side is thrown into the caller, which guards it in its own words. The three Java references
// are class-wide, filled by SetContex and kept across scene loads; the UI-thread variant reads
// them when its runnable runs on the host's UI thread, so they are guarded by a lock.
//
// The first PackageManager made becomes `instance` and survives scene loads; a later one
// destroys its own object at once.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/stage.h"
#include "engine/platform/java_interop.h"

class PackageManager : public stage::Component {
    STAGE_COMPONENT(PackageManager, stage::Component)

  public:
    static inline stage::PerEngineRef<PackageManager> instance;

    // Refreshes the activity, the plugin class and the plugin instance, and hands the
    // activity to the plugin. Android only.
    void SetContex();

    void CallStaticAndroidMethod(const std::string& methodName);
    void CallStaticAndroidMethod(const std::string& methodName, const std::string& data);
    void CallStaticAndroidMethodWithDataContext(const std::string& methodName,
                                                const std::string& data);
    void CallAndroidMethodWithoutContextData(const std::string& methodName,
                                             const std::vector<std::string>& data);
    // Posts the call to the host's UI thread and returns before it runs.
    void CallByRunOnUiThreadStaticWithContext(const std::string& methodName);
    // A static call with the activity that returns a text; none off Android.
    std::optional<std::string> CallStaticAndroidMethodwithContext(const std::string& methodName);

    // The references as they are now (tests and diagnostics).
    static stage::JavaObject pluginInstance();
    static stage::JavaObject pluginClass();
    static stage::JavaObject activity();

  protected:
    void Awake() override;

  private:
    struct References {
        stage::JavaObject pluginInstance;
        stage::JavaObject pluginClass;
        stage::JavaObject activityContext;
    };
    static References Snapshot();
    static inline std::mutex referencesMutex_;
    static inline References references_;
};
