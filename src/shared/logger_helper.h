// LoggerHelper — the app's switchable log, and the settings asset that holds the switch.
//
// The first LoggerHelper made becomes `instance` and survives scene loads; later copies stay
// as they are but are not used. PrintLog writes to the engine log only while the settings
// asset's `isLogEnabled` is on. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/stage.h"

// The settings asset: ad identifiers, test switches and the logging switch. Its values are
// set by content and never change at run time.
class APPMANAGER : public stage::Asset {
public:
    std::string_view TypeName() const override { return "APPMANAGER"; }

    std::string GoogleBannerId;
    std::string GoogleInterId;
    std::string GoogleRewardId;
    std::string GoogleNativeAd;
    std::vector<std::string> testGoogleDeviceId;
    std::string FacebookBannerId;
    std::string FacebookInterId;
    std::string testFBAdDeviceId;
    bool isLogEnabled = false;
    bool isTesAd = false;
    bool isTesOnlineAd = false;
};

class LoggerHelper : public stage::Component {
    STAGE_COMPONENT(LoggerHelper, stage::Component)

public:
    static inline stage::Ref<LoggerHelper> instance;

    // The settings asset; shared with the content that set it.
    std::shared_ptr<APPMANAGER> appManager;

    void PrintLog(const std::string& msg) const;
    void PrintLog(int msg) const;
    void PrintLog(float msg) const;

    // Logs through the live instance; before there is one, nothing is printed.
    static void Print(const std::string& msg);

    // A short toast notice on Android; nothing elsewhere or without an activity.
    static void _ShowAndroidToastMessage(const std::string& message);

protected:
    void Awake() override;
};
