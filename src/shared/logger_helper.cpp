#include "src/shared/logger_helper.h"

#include <sstream>

#include "engine/platform/application.h"
#include "engine/platform/java_interop.h"

STAGE_REGISTER(LoggerHelper) {}

void LoggerHelper::Awake() {
    if (!instance) {
        instance = *this;
        gameObject().DontDestroyOnLoad();
    }
}

void LoggerHelper::PrintLog(const std::string& msg) const {
    if (appManager && appManager->isLogEnabled) stage::Log::Info(msg);
}

void LoggerHelper::PrintLog(int msg) const { PrintLog(std::to_string(msg)); }

void LoggerHelper::PrintLog(float msg) const {
    std::ostringstream text;
    text << msg;
    PrintLog(text.str());
}

void LoggerHelper::Print(const std::string& msg) {
    if (LoggerHelper* logger = instance.Get()) logger->PrintLog(msg);
}

void LoggerHelper::_ShowAndroidToastMessage(const std::string& message) {
    if (!stage::Application::isAndroid()) return;
    stage::JavaInterop& java = stage::JavaInterop::Current();
    stage::JavaObject activity = java.CurrentActivity();
    if (activity.IsNull()) return;
    java.ShowToast(activity, message, 0);  // 0: the short display length
}
