// LoggerHelper — the app's switchable log, and the settings asset that holds the switch.
//
// The first LoggerHelper made becomes `instance` and survives scene loads; later copies stay
// as they are but are not used. PrintLog writes to the engine log only while the settings
// asset's `isLogEnabled` is on; then the logger also puts a hidden log viewer (`reporter`)
// beside itself when the scenes have none. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/content/settings_asset.h"
#include "engine/content/template.h"
#include "engine/core/stage.h"

// The settings asset: ad identifiers, test switches and the logging switch. Its values are
// set by content and never change at run time.
class APPMANAGER : public stage::SettingsAsset {
  public:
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
    static inline stage::PerEngineRef<LoggerHelper> instance;

    // The settings asset, set by content (the asset database keeps it loaded).
    stage::Ref<APPMANAGER> appManager;
    // The log viewer's template, made (hidden) on start when logging is on.
    stage::Ref<stage::Template> reporter;

    void PrintLog(const std::string& msg) const;
    void PrintLog(int msg) const;
    void PrintLog(float msg) const;

    // Logs through the live instance; before there is one, nothing is printed.
    static void Print(const std::string& msg);

    // A short toast notice on Android; nothing elsewhere or without an activity.
    static void _ShowAndroidToastMessage(const std::string& message);

  protected:
    void Awake() override;
    void Start() override;
};
