/*
 * Exposes the logger and its settings to content, then passes messages to the engine log behind a
 * single switch. Awake claims the static instance, and Print forwards to it. The number overloads
 * of PrintLog turn their value into text and end in the string overload, which tests the switch
 * before writing. The toast path uses neither the instance nor the switch.
 */
#include "src/shared/logger_helper.h"

#include <sstream>

#include "engine/platform/application.h"
#include "engine/platform/java_interop.h"
#include "engine/ui/log_viewer.h"

STAGE_REGISTER(LoggerHelper) {
    type.Field("appManager", &LoggerHelper::appManager).Field("reporter", &LoggerHelper::reporter);
}

namespace {
// The lambda runs while the program's statics are initialised, and the stored bool only gives it a
// place to run. Content refers to these fields by the quoted names, so those must stay the same
// even if a C++ member is renamed.
[[maybe_unused]] const bool registered = [] {
    stage::RegisterSettingsType<APPMANAGER>("APPMANAGER")
        .Field("GoogleBannerId", &APPMANAGER::GoogleBannerId)
        .Field("GoogleInterId", &APPMANAGER::GoogleInterId)
        .Field("GoogleRewardId", &APPMANAGER::GoogleRewardId)
        .Field("GoogleNativeAd", &APPMANAGER::GoogleNativeAd)
        .Field("testGoogleDeviceId", &APPMANAGER::testGoogleDeviceId)
        .Field("FacebookBannerId", &APPMANAGER::FacebookBannerId)
        .Field("FacebookInterId", &APPMANAGER::FacebookInterId)
        .Field("testFBAdDeviceId", &APPMANAGER::testFBAdDeviceId)
        .Field("isLogEnabled", &APPMANAGER::isLogEnabled)
        .Field("isTesAd", &APPMANAGER::isTesAd)
        .Field("isTesOnlineAd", &APPMANAGER::isTesOnlineAd);
    return true;
}();
}  // namespace

void LoggerHelper::Awake() {
    if (!instance) {
        instance = *this;
        gameObject().DontDestroyOnLoad();
    }
}

void LoggerHelper::Start() {
    if (!appManager || !appManager->isLogEnabled) return;
    // Later copies of the logger run Start too, so this check keeps each of them from adding
    // another viewer.
    if (stage::Engine::Current().scenes().FindObjectOfType<stage::LogViewer>(true)) return;
    stage::Template* viewerTemplate = reporter.Get();
    if (!viewerTemplate) return;
    stage::GameObject* parent = gameObject().parent();
    stage::GameObject& viewer = viewerTemplate->Instantiate(parent);
    if (auto* logViewer = viewer.GetComponentInChildren<stage::LogViewer>(true))
        logViewer->show = false;
}

void LoggerHelper::PrintLog(const std::string& msg) const {
    if (appManager && appManager->isLogEnabled) stage::Log::Info(msg);
}

// The number is formatted before the switch is tested, so a call costs a string even with logging
// off.
void LoggerHelper::PrintLog(int msg) const {
    PrintLog(std::to_string(msg));
}

void LoggerHelper::PrintLog(float msg) const {
    // A stream drops trailing zeros: 0.5f prints as "0.5", where std::to_string would give
    // "0.500000".
    std::ostringstream text;
    text << msg;
    PrintLog(text.str());
}

void LoggerHelper::Print(const std::string& msg) {
    if (LoggerHelper* logger = instance.Get()) logger->PrintLog(msg);
}

void LoggerHelper::_ShowAndroidToastMessage(const std::string& message) {
    // The platform is tested before the Java bridge is touched, so other platforms never ask for
    // it.
    if (!stage::Application::isAndroid()) return;
    stage::JavaInterop& java = stage::JavaInterop::Current();
    stage::JavaObject activity = java.CurrentActivity();
    if (activity.IsNull()) return;
    java.ShowToast(activity, message, 0);  // 0: the short display length
}
