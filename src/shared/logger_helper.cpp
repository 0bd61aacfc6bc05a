#include "src/shared/logger_helper.h"

#include <sstream>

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
