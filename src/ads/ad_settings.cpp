/*
 * Finds the settings through the live logger, else returns one shared default object.
 */
#include "src/ads/ad_settings.h"

const APPMANAGER& AdSettings::Current() {
    static const APPMANAGER defaults;
    LoggerHelper* logger = LoggerHelper::instance.Get();
    return logger && logger->appManager ? *logger->appManager : defaults;
}
